#include "ink_cleaning.h"

#include "trace/ink_rules.h"
#include "trace/ragged_edges.h"

#include <opencv2/imgproc.hpp>

#include <cstdint>

namespace plumvera {

namespace {

// Specks of ink and pinholes of paper smaller than this, in pixels, are the paper's grain and the
// pen's skips, not strokes; the area floor never rises below it.
constexpr double SMALLEST_PIECE = smallest_shape_area(0);

// Turns one speck of ink (pixels joined at corners too) or one pinhole of paper (joined side by
// side only) over to the other kind, from one of its pixels.
void flood(cv::Mat& ink, cv::Point seed, bool speck)
{
    const std::uint8_t from = speck ? 255 : 0;
    const std::uint8_t to = speck ? 0 : 255;
    std::vector<cv::Point> pending { seed };
    ink.at<std::uint8_t>(seed) = to;
    while (!pending.empty()) {
        const cv::Point pixel = pending.back();
        pending.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const cv::Point next = pixel + cv::Point(dx, dy);
                if ((dx == 0 && dy == 0) || (!speck && dx != 0 && dy != 0) || next.x < 0
                    || next.y < 0 || next.x >= ink.cols || next.y >= ink.rows
                    || ink.at<std::uint8_t>(next) != from)
                    continue;
                ink.at<std::uint8_t>(next) = to;
                pending.push_back(next);
            }
    }
}

// Turns the shape or hole inside one outline over to the other kind: a shape's ink to paper from
// its edge pixel, a hole's paper to ink from the pixel beside its edge pixel. Nothing where that
// is done already: where the shape around a hole has gone, or the hole has filled.
void turn_over(cv::Mat& ink, const InkOutline& shape)
{
    if (ink.at<std::uint8_t>(shape.start) == 0)
        return;
    if (!shape.hole) {
        flood(ink, shape.start, true);
        return;
    }
    const cv::Point inside = shape.start + cv::Point(1, 0);
    if (ink.at<std::uint8_t>(inside) == 0)
        flood(ink, inside, false);
}

} // namespace

CleanedInk clean_ink(const cv::Mat& gray)
{
    FramedInk framed(gray.size());
    CleanedInk cleaned;
    cleaned.ink = framed.ink();
    cv::threshold(gray, cleaned.ink, INK_BELOW - 1, 255, cv::THRESH_BINARY_INV);
    smooth_ragged_edges(cleaned.ink);
    // A speck or pinhole is one outline of its own: turning it over changes no other outline,
    // though a hole around a speck gains its pixels. A speck's own pinhole (four pixels round one)
    // comes after it and went with it: its edge pixel is paper by then.
    for (const InkOutline& shape : framed.outlines()) {
        if (shape.area >= SMALLEST_PIECE)
            cleaned.outlines.push_back(shape);
        else
            turn_over(cleaned.ink, shape);
    }
    return cleaned;
}

void leave_out_small_shapes(
    cv::Mat& ink, const std::vector<InkOutline>& outlines, double area_limit)
{
    for (auto shape = outlines.rbegin(); shape != outlines.rend(); ++shape)
        if (shape->area < area_limit)
            turn_over(ink, *shape);
}

} // namespace plumvera
