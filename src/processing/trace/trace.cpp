#include "trace/trace.h"

#include "core/error.h"
#include "trace/ink_rules.h"
#include "trace/pixel_outline.h"
#include "trace/ragged_edges.h"
#include "trace/smooth_outline.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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

// measure says what was counted: "the picture would trace to N corners".
TooMuchInk too_many_corners(const std::string& measure, long long most)
{
    return TooMuchInk(measure + ", more than any signature has (at most " + std::to_string(most)
        + "): select the signature alone, or lighten it");
}

// The ink of a gray picture with its specks taken away and its pinholes filled, and the outlines
// of every shape and hole that is left.
struct CleanedInk
{
    cv::Mat ink;
    std::vector<InkOutline> outlines;
};

// Throws TooMuchInk where the bound applies and the ink costs more than refuse_costly_ink()
// allows: counted before any outline is found, so a page of noise or hairlines is refused at once.
CleanedInk clean(const cv::Mat& gray, bool bounded)
{
    if (bounded)
        refuse_costly_ink(gray);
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

// Turns over the shapes and holes too small to trace (smaller than area_limit), so that the ink
// shows what the path holds: a shape left out is paper, a hole left out is ink, as the path's
// outline round it fills it. Inner ones go first: a speck inside a hole left out turns to paper
// before the hole is filled, and its pixels fill with the hole's.
void leave_out_small_shapes(
    cv::Mat& ink, const std::vector<InkOutline>& outlines, double area_limit)
{
    for (auto shape = outlines.rbegin(); shape != outlines.rend(); ++shape)
        if (shape->area < area_limit)
            turn_over(ink, *shape);
}

} // namespace

void refuse_costly_ink(const cv::Mat& gray)
{
    CV_Assert(gray.type() == CV_8UC1);
    const PixelEdgeCounts counts = pixel_edge_counts_below(gray, INK_BELOW);
    if (counts.corners > MOST_PIXEL_EDGE_CORNERS)
        throw too_many_corners(
            "the picture's ink has " + std::to_string(counts.corners) + " corners along its pixels",
            MOST_PIXEL_EDGE_CORNERS);
    if (counts.edges > MOST_PIXEL_EDGES)
        throw TooMuchInk("the picture's ink has outlines " + std::to_string(counts.edges)
            + " pixel edges long, more than any signature has (at most "
            + std::to_string(MOST_PIXEL_EDGES) + "): select the signature alone, or lighten it");
}

cv::Mat ink_levels_bitmap(const cv::Mat& gray)
{
    cv::Mat bitmap;
    cv::threshold(gray, bitmap, INK_BELOW - 1, 255, cv::THRESH_BINARY);
    return bitmap;
}

cv::Mat cleaned_ink(const cv::Mat& gray)
{
    CV_Assert(gray.type() == CV_8UC1);
    return clean(gray, false).ink;
}

TraceResult trace(const cv::Mat& working, const std::optional<CropBox>& box)
{
    return trace(working, box, TraceBounds {});
}

TraceResult trace(
    const cv::Mat& working, const std::optional<CropBox>& box, const TraceBounds& bounds)
{
    CV_Assert(working.type() == CV_8UC1);
    cv::Mat source = working;
    if (box) {
        if (!box_fits(*box, working.cols, working.rows))
            throw Error("the crop box does not fit the image");
        source = working(cv::Rect(box->x0, box->y0, box->width(), box->height()));
    }

    TraceResult result;
    CleanedInk cleaned = clean(source, true);

    const int width = source.cols;
    const int height = source.rows;
    const double area_limit
        = smallest_shape_area(static_cast<double>(width) * static_cast<double>(height));

    std::vector<InkOutline> kept;
    long long steps = 0;
    for (const InkOutline& shape : cleaned.outlines)
        if (shape.area >= area_limit) {
            kept.push_back(shape);
            steps += shape.steps;
        }
    if (kept.size() > static_cast<std::size_t>(MOST_TRACED_SHAPES))
        throw TooMuchInk("the picture would trace to " + std::to_string(kept.size())
            + " shapes, more than any signature has (at most " + std::to_string(MOST_TRACED_SHAPES)
            + "): select the signature alone, or lighten it");
    if (steps > bounds.most_smoothed_steps)
        throw TooMuchInk("the picture's shapes have outlines " + std::to_string(steps)
            + " pixel edges long, more than any signature has (at most "
            + std::to_string(bounds.most_smoothed_steps)
            + "): select the signature alone, or lighten it");
    result.polygons = smooth_outlines(source, cleaned.ink, kept);
    long long corners = 0;
    for (const auto& polygon : result.polygons)
        corners += static_cast<long long>(polygon.size());
    if (corners > MOST_TRACED_CORNERS)
        throw too_many_corners("the picture would trace to " + std::to_string(corners) + " corners",
            MOST_TRACED_CORNERS);
    // The bitmap is the ink the path holds, in the cleaned ink's own buffer, which is done with.
    leave_out_small_shapes(cleaned.ink, cleaned.outlines, area_limit);
    cv::bitwise_not(cleaned.ink, cleaned.ink);
    result.bitmap = std::move(cleaned.ink);
    return result;
}

} // namespace plumvera
