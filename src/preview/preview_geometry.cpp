#include "preview/preview_geometry.h"

#include "widgets/floor_division.h"

#include <algorithm>
#include <cmath>

namespace plumvera {

namespace {

// a x b / c rounded half up, for positive numbers.
int scaled_rounded(int a, int b, int c)
{
    // Starting with 2LL makes the product 64-bit, so a * b cannot overflow int. Adding c before
    // dividing by 2c does the rounding: 3 x 5 / 2 gives 32 / 4 = 8.
    return static_cast<int>((2LL * a * b + c) / (2LL * c));
}

// The pixel edge of a picture of `pixels` shown over `shown` canvas pixels at a canvas offset
// from the picture's side, held to the picture; in whole numbers, so that an edge that falls
// exactly on a canvas pixel is never lost to rounding.
int edge_at(int offset, int shown, int pixels)
{
    const long long scaled = static_cast<long long>(offset) * pixels;
    const long long edge = floor_div(scaled, static_cast<long long>(shown));
    return static_cast<int>(std::clamp<long long>(edge, 0, pixels));
}

// The first whole canvas pixel at or after a picture pixel edge.
int canvas_at(int edge, int shown, int pixels)
{
    const long long scaled = static_cast<long long>(edge) * shown;
    return static_cast<int>((scaled + pixels - 1) / pixels);
}

} // namespace

Size fit_within(Size image, Size box)
{
    // Taking margins off a tiny pane can leave zero or less, so each side is raised to 1.
    box.width = std::max(box.width, 1);
    box.height = std::max(box.height, 1);
    if (image.width <= box.width && image.height <= box.height)
        return image;
    // Compare box.width / image.width with box.height / image.height without rounding.
    if (static_cast<long long>(box.width) * image.height
        <= static_cast<long long>(box.height) * image.width)
        return { box.width, std::max(1, scaled_rounded(image.height, box.width, image.width)) };
    // Height limits here: 4000 x 3000 in 524 x 344 gives 459 x 344.
    return { std::max(1, scaled_rounded(image.width, box.height, image.height)), box.height };
}

Size device_pixels(Size logical, double ratio, Size image)
{
    const Size scaled { std::max(1, static_cast<int>(std::lround(logical.width * ratio))),
        std::max(1, static_cast<int>(std::lround(logical.height * ratio))) };
    // One side short of image pixels is enough to refit both, which keeps the proportions: a 150 x
    // 75 image wanted at 200 x 100 stays 150 x 75.
    if (scaled.width > image.width || scaled.height > image.height)
        return fit_within(image, scaled);
    return scaled;
}

Thumbnail place_left_thumbnail(Size image, Size canvas)
{
    constexpr int MARGIN = 8;
    const Size size = fit_within(image, { canvas.width - 2 * MARGIN, canvas.height - 2 * MARGIN });
    return { { floor_div(canvas.width - size.width, 2), floor_div(canvas.height - size.height, 2) },
        size };
}

int right_title_band(int card_height, int title_height)
{
    const int picture_band
        = card_height * RIGHT_PICTURE_SHARE / (RIGHT_TITLE_SHARE + RIGHT_PICTURE_SHARE);
    // The division rounds the picture's share down, so the title band gets the odd pixel: a height
    // of 105 splits into 94 and 11.
    return std::max(card_height - picture_band, title_height);
}

Size fit_right_picture(Size image, Size card, int title_height)
{
    constexpr int MARGIN = 10;
    const int band = card.height - right_title_band(card.height, title_height);
    return fit_within(image, { card.width - 2 * MARGIN, band - 2 * MARGIN });
}

Point picture_edge_under(Point canvas_point, const Thumbnail& thumbnail, Size image)
{
    return { edge_at(canvas_point.x - thumbnail.offset.x, thumbnail.size.width, image.width),
        edge_at(canvas_point.y - thumbnail.offset.y, thumbnail.size.height, image.height) };
}

CropBox box_between(Point corner, Point opposite)
{
    return { std::min(corner.x, opposite.x), std::min(corner.y, opposite.y),
        std::max(corner.x, opposite.x), std::max(corner.y, opposite.y) };
}

std::pair<Point, Point> image_box_to_canvas(
    const CropBox& box, const Thumbnail& thumbnail, Size image)
{
    const auto at = [&](int x, int y) {
        return Point { thumbnail.offset.x + canvas_at(x, thumbnail.size.width, image.width),
            thumbnail.offset.y + canvas_at(y, thumbnail.size.height, image.height) };
    };
    return { at(box.x0, box.y0), at(box.x1, box.y1) };
}

bool is_kept_selection(Point start, Point end)
{
    constexpr int SMALLEST_SELECTION = 5;
    return std::abs(end.x - start.x) >= SMALLEST_SELECTION
        && std::abs(end.y - start.y) >= SMALLEST_SELECTION;
}

} // namespace plumvera
