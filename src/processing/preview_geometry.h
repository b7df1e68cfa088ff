#pragma once

#include "geometry.h"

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

// Division rounding toward minus infinity, as window and canvas centring use it.
constexpr int floor_div(int a, int b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// The size of a picture scaled down, never up, to fit the box with its proportions kept: the
// limiting side takes the box's size, the other is rounded to whole pixels, at least 1.
Size fit_within(Size image, Size box);

// The left pane's picture: fitted into the canvas less an 8-pixel margin all round, centred.
Thumbnail place_left_thumbnail(Size image, Size canvas);

// The crop box under a canvas selection, trimmed to the picture; none when it misses the picture.
// Corners that a resize put within a millionth of a pixel of a pixel edge count as on that edge,
// so mapping a box to the canvas and back gives the same box however often it is done.
std::optional<CropBox> canvas_to_image_box(
    CanvasPoint start, CanvasPoint end, const Thumbnail& thumbnail, Size image);

// The canvas corners of a crop box on the picture now drawn, as real numbers.
std::pair<CanvasPoint, CanvasPoint> image_box_to_canvas(
    const CropBox& box, const Thumbnail& thumbnail, Size image);

} // namespace plumvera
