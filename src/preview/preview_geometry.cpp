#include "preview/preview_geometry.h"

#include "widgets/floor_division.h"

#include <algorithm>
#include <cmath>

namespace plumvera {

namespace {

// a x b / c rounded half up, for positive numbers.
int scaled_rounded(int a, int b, int c)
{
    return static_cast<int>((2LL * a * b + c) / (2LL * c));
}

constexpr double EDGE_TOLERANCE = 1e-6;

int truncate_near_edge(double value)
{
    const double nearest = std::round(value);
    if (std::abs(value - nearest) < EDGE_TOLERANCE)
        return static_cast<int>(nearest);
    return static_cast<int>(std::trunc(value));
}

} // namespace

Size fit_within(Size image, Size box)
{
    box.width = std::max(box.width, 1);
    box.height = std::max(box.height, 1);
    if (image.width <= box.width && image.height <= box.height)
        return image;
    // Compare box.width / image.width with box.height / image.height without rounding.
    if (static_cast<long long>(box.width) * image.height
        <= static_cast<long long>(box.height) * image.width)
        return { box.width, std::max(1, scaled_rounded(image.height, box.width, image.width)) };
    return { std::max(1, scaled_rounded(image.width, box.height, image.height)), box.height };
}

Size device_pixels(Size logical, double ratio, Size image)
{
    const Size scaled { std::max(1, static_cast<int>(std::lround(logical.width * ratio))),
        std::max(1, static_cast<int>(std::lround(logical.height * ratio))) };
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
    return std::max(card_height - picture_band, title_height);
}

Size fit_right_picture(Size image, Size card, int title_height)
{
    constexpr int MARGIN = 10;
    const int band = card.height - right_title_band(card.height, title_height);
    return fit_within(image, { card.width - 2 * MARGIN, band - 2 * MARGIN });
}

CanvasPoint held_to_thumbnail(CanvasPoint point, const Thumbnail& thumbnail)
{
    return { std::clamp(point.x, static_cast<double>(thumbnail.offset.x),
                 static_cast<double>(thumbnail.offset.x + thumbnail.size.width)),
        std::clamp(point.y, static_cast<double>(thumbnail.offset.y),
            static_cast<double>(thumbnail.offset.y + thumbnail.size.height)) };
}

std::optional<CropBox> canvas_to_image_box(
    CanvasPoint start, CanvasPoint end, const Thumbnail& thumbnail, Size image)
{
    const double sx = std::min(start.x, end.x);
    const double sy = std::min(start.y, end.y);
    const double ex = std::max(start.x, end.x);
    const double ey = std::max(start.y, end.y);
    const double fx = static_cast<double>(image.width) / thumbnail.size.width;
    const double fy = static_cast<double>(image.height) / thumbnail.size.height;
    const CropBox box {
        truncate_near_edge(std::max(0.0, (sx - thumbnail.offset.x) * fx)),
        truncate_near_edge(std::max(0.0, (sy - thumbnail.offset.y) * fy)),
        truncate_near_edge(
            std::min(static_cast<double>(image.width), (ex - thumbnail.offset.x) * fx)),
        truncate_near_edge(
            std::min(static_cast<double>(image.height), (ey - thumbnail.offset.y) * fy)),
    };
    if (box.x1 <= box.x0 || box.y1 <= box.y0)
        return std::nullopt;
    return box;
}

std::pair<CanvasPoint, CanvasPoint> image_box_to_canvas(
    const CropBox& box, const Thumbnail& thumbnail, Size image)
{
    const double sx = static_cast<double>(thumbnail.size.width) / image.width;
    const double sy = static_cast<double>(thumbnail.size.height) / image.height;
    return {
        { thumbnail.offset.x + box.x0 * sx, thumbnail.offset.y + box.y0 * sy },
        { thumbnail.offset.x + box.x1 * sx, thumbnail.offset.y + box.y1 * sy },
    };
}

bool is_kept_selection(CanvasPoint start, CanvasPoint end)
{
    constexpr double SMALLEST_SELECTION = 5;
    return std::abs(end.x - start.x) >= SMALLEST_SELECTION
        && std::abs(end.y - start.y) >= SMALLEST_SELECTION;
}

Selection remap_selection(
    CanvasPoint start, CanvasPoint end, const Thumbnail& before, const Thumbnail& after, Size image)
{
    const auto box = canvas_to_image_box(start, end, before, image);
    if (!box)
        return { start, end };
    const auto [new_start, new_end] = image_box_to_canvas(*box, after, image);
    return { new_start, new_end };
}

} // namespace plumvera
