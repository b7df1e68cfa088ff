#pragma once

#include "core/geometry.h"

#include <utility>

namespace plumvera {

struct Size
{
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Point
{
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// Where a scaled picture lies on a canvas: its top-left corner and its size, in canvas pixels.
struct Thumbnail
{
    Point offset;
    Size size { 1, 1 };
    bool operator==(const Thumbnail&) const = default;
};

// The size of a picture scaled down, never up, to fit the box with its proportions kept: the
// limiting side takes the box's size, the other is rounded to whole pixels, at least 1.
Size fit_within(Size image, Size box);

// How many pixels to make for a picture shown at a size in logical pixels on a screen with a
// device pixel ratio (1.25, 1.5, 2 on scaled laptop screens), so that it is as sharp as the
// screen: the logical size times the ratio, rounded, but never more than the image has.
Size device_pixels(Size logical, double ratio, Size image);

// The left pane's picture: fitted into the canvas less an 8-pixel margin all round, centred.
Thumbnail place_left_thumbnail(Size image, Size canvas);

// The right pane's picture is centred in the band below the pane's top tenth, which holds its
// title: the card's height is shared 1 to 9 between them. A title taller than a tenth of the
// card (a short card on a small or scaled screen) pushes the band's top down to its own bottom.
inline constexpr int RIGHT_TITLE_SHARE = 1;
inline constexpr int RIGHT_PICTURE_SHARE = 9;

// The height of the band above the right pane's picture: the card's top tenth, or the title's
// height when that is more.
int right_title_band(int card_height, int title_height);

// The right pane's picture: fitted into the band below the title band less a 10-pixel margin all
// round, so that a picture of any proportions stays inside the card's border and below its title.
Size fit_right_picture(Size image, Size card, int title_height);

// The selection is kept in the picture's pixels and only drawn on the canvas. A pointer position,
// in whole canvas pixels, falls on the picture pixel edge at or before it, held to the picture:
// from 0 to the image's size each way.
Point picture_edge_under(Point canvas_point, const Thumbnail& thumbnail, Size image);

// The box between two picture pixel edges, corners ordered; empty when they share a row or column.
// A selection dragged between two canvas points is the box between the edges under them: trimmed
// to the picture, and empty when it misses the picture.
CropBox box_between(Point corner, Point opposite);

// The canvas corners where a box of picture pixel edges is outlined: each edge at the first whole
// canvas pixel at or after it. A box dragged between two canvas points is thus outlined exactly
// where it was dragged, held to the picture, as the picture is never shown larger than it is.
std::pair<Point, Point> image_box_to_canvas(
    const CropBox& box, const Thumbnail& thumbnail, Size image);

// A selection at least 5 canvas pixels wide and high; a smaller one, a click without movement
// among them, is dropped when the button is released.
bool is_kept_selection(Point start, Point end);

} // namespace plumvera
