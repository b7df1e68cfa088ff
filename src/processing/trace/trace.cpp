#include "trace/trace.h"

#include "core/error.h"
#include "trace/ink_rules.h"
#include "trace/pixel_outline.h"
#include "trace/smooth_outline.h"

#include "ink_cleaning.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace plumvera {

namespace {

// measure says what was counted: "the picture would trace to N corners".
TooMuchInk too_much_ink(const std::string& measure, long long most)
{
    return TooMuchInk(measure + ", more than any signature has (at most " + std::to_string(most)
        + "): select the signature alone, or lighten it");
}

// The working image, or the box cut out of it (no copy).
cv::Mat traced_area(const cv::Mat& working, const std::optional<CropBox>& box)
{
    if (!box)
        return working;
    if (!box_fits(*box, working.cols, working.rows))
        throw Error("the crop box does not fit the image");
    return working(cv::Rect(box->x0, box->y0, box->width(), box->height()));
}

// The shapes and holes whose own area reaches the area floor, refused when they are more than any
// signature has or their outlines are longer than the bounds let smooth: checked before the
// smoothing they would cost.
std::vector<InkOutline> shapes_to_smooth(
    const std::vector<InkOutline>& outlines, double area_limit, const TraceBounds& bounds)
{
    std::vector<InkOutline> kept;
    long long steps = 0;
    for (const InkOutline& shape : outlines)
        if (shape.area >= area_limit) {
            kept.push_back(shape);
            steps += shape.steps;
        }
    if (kept.size() > static_cast<std::size_t>(MOST_TRACED_SHAPES))
        throw too_much_ink("the picture would trace to " + std::to_string(kept.size()) + " shapes",
            MOST_TRACED_SHAPES);
    if (steps > bounds.most_smoothed_steps)
        throw too_much_ink(
            "the picture's shapes have outlines " + std::to_string(steps) + " pixel edges long",
            bounds.most_smoothed_steps);
    return kept;
}

void refuse_too_much_ink(const std::vector<std::vector<cv::Point>>& polygons)
{
    long long corners = 0;
    for (const auto& polygon : polygons)
        corners += static_cast<long long>(polygon.size());
    if (corners > MOST_TRACED_CORNERS)
        throw too_much_ink("the picture would trace to " + std::to_string(corners) + " corners",
            MOST_TRACED_CORNERS);
}

// The ink the path holds, black on white, in the cleaned ink's own buffer, which is done with.
cv::Mat ink_the_path_holds(CleanedInk&& cleaned, double area_limit)
{
    leave_out_small_shapes(cleaned.ink, cleaned.outlines, area_limit);
    cv::bitwise_not(cleaned.ink, cleaned.ink);
    return std::move(cleaned.ink);
}

} // namespace

void refuse_costly_ink(const cv::Mat& gray)
{
    CV_Assert(gray.type() == CV_8UC1);
    const PixelEdgeCounts counts = pixel_edge_counts_below(gray, INK_BELOW);
    if (counts.corners > MOST_PIXEL_EDGE_CORNERS)
        throw too_much_ink(
            "the picture's ink has " + std::to_string(counts.corners) + " corners along its pixels",
            MOST_PIXEL_EDGE_CORNERS);
    if (counts.edges > MOST_PIXEL_EDGES)
        throw too_much_ink(
            "the picture's ink has outlines " + std::to_string(counts.edges) + " pixel edges long",
            MOST_PIXEL_EDGES);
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
    return clean_ink(gray).ink;
}

TraceResult trace(
    const cv::Mat& working, const std::optional<CropBox>& box, const TraceBounds& bounds)
{
    CV_Assert(working.type() == CV_8UC1);
    const cv::Mat source = traced_area(working, box);
    refuse_costly_ink(source);
    CleanedInk cleaned = clean_ink(source);
    const double area_limit
        = smallest_shape_area(static_cast<double>(source.cols) * static_cast<double>(source.rows));
    const std::vector<InkOutline> kept = shapes_to_smooth(cleaned.outlines, area_limit, bounds);
    TraceResult result;
    result.polygons = smooth_outlines(source, cleaned.ink, kept);
    refuse_too_much_ink(result.polygons);
    result.bitmap = ink_the_path_holds(std::move(cleaned), area_limit);
    return result;
}

} // namespace plumvera
