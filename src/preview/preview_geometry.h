#pragma once

#include "core/geometry.h"

#include <optional>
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

// A point on a canvas: whole numbers from the pointer, real numbers once a resize has moved it.
struct CanvasPoint
{
    double x = 0;
    double y = 0;
    bool operator==(const CanvasPoint&) const = default;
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

// A canvas point held to the picture on it: the selection's outline is drawn there, never over
// the pane's background.
CanvasPoint held_to_thumbnail(CanvasPoint point, const Thumbnail& thumbnail);

// The crop box under a canvas selection, trimmed to the picture; none when it misses the picture.
// Corners that a resize put within a millionth of a pixel of a pixel edge count as on that edge,
// so mapping a box to the canvas and back gives the same box however often it is done.
std::optional<CropBox> canvas_to_image_box(
    CanvasPoint start, CanvasPoint end, const Thumbnail& thumbnail, Size image);

// The canvas corners of a crop box on the picture now drawn, as real numbers.
std::pair<CanvasPoint, CanvasPoint> image_box_to_canvas(
    const CropBox& box, const Thumbnail& thumbnail, Size image);

// A selection's two corners on the canvas: the anchor and the moving corner.
struct Selection
{
    CanvasPoint start;
    CanvasPoint end;
    bool operator==(const Selection&) const = default;
};

// A selection at least 5 canvas pixels wide and high; a smaller one, a click without movement
// among them, is dropped when the button is released.
bool is_kept_selection(CanvasPoint start, CanvasPoint end);

// Where a selection goes when the picture under it moves from one place on the canvas to
// another (the canvas changed size): the part on the picture, trimmed to it and aligned to
// whole image pixels, on the picture's new place. A selection that misses the picture stays
// where it was drawn.
Selection remap_selection(CanvasPoint start, CanvasPoint end, const Thumbnail& before,
    const Thumbnail& after, Size image);

} // namespace plumvera
