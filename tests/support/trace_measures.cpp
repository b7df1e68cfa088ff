#include "trace_measures.h"

#include "path_raster.h"

#include "document/svg_document.h"
#include "gray_of_rgb.h"
#include "trace/trace.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace plumvera::testing {

namespace {

// The ink lies in the page, not in the frame around it: masks are compared in the box of both,
// so that magnified comparisons stay small.
cv::Rect ink_box(const cv::Mat& a, const cv::Mat& b)
{
    cv::Rect box = cv::boundingRect(a) | cv::boundingRect(b);
    // Two blank masks still need a box with a pixel in it to crop and fill; their overlap then
    // comes out as 1.
    if (box.empty())
        box = cv::Rect(0, 0, 1, 1);
    return box;
}

// The origin is in magnified pixels, since it is taken off after scaling: with factor 4 and origin
// 40, a vertex at 12 lands at 8.
std::vector<Polygon> placed(std::vector<Polygon> polygons, double factor, cv::Point2d origin)
{
    for (auto& polygon : polygons)
        for (auto& vertex : polygon)
            vertex = vertex * factor - origin;
    return polygons;
}

} // namespace

double overlap(const cv::Mat& a, const cv::Mat& b)
{
    const double either = cv::countNonZero(a | b);
    return either > 0 ? cv::countNonZero(a & b) / either : 1.0;
}

double staircase_share(const std::vector<std::vector<cv::Point>>& polygons)
{
    double total = 0;
    double steps = 0;
    for (const auto& polygon : polygons)
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const cv::Point2d d = polygon[(i + 1) % polygon.size()] - polygon[i];
            const double length = std::hypot(d.x, d.y);
            total += length;
            if ((d.x == 0 || d.y == 0) && length == 1)
                steps += 1;
        }
    return total > 0 ? steps / total : 0;
}

ToneSource tone_source_of(const LitPhoto& photo)
{
    return tone_source_of_gray(to_gray(photo.rgb));
}

TracedPhoto traced_photo(
    const LitPhoto& photo, const ToneSource& source, ToneOffsets offsets, bool magnified)
{
    TracedPhoto measured;
    measured.offsets = offsets;
    const cv::Mat working = working_image(source, offsets.brightness, offsets.contrast);
    TraceResult traced;
    try {
        traced = trace(working);
    } catch (const TooMuchInk&) {
        return measured; // nothing a user could save
    }
    measured.document_bytes = svg_document(
        traced.polygons, traced.bitmap.size(), { traced.bitmap.cols, traced.bitmap.rows })
                                  .size();
    measured.subpaths = static_cast<int>(traced.polygons.size());
    measured.staircase = staircase_share(traced.polygons);
    const std::vector<Polygon> polygons = as_polygons(traced.polygons);
    for (const Polygon& polygon : polygons)
        measured.corners += static_cast<long long>(polygon.size());
    const cv::Mat rendered = rasterize_even_odd(polygons, working.size());
    const cv::Rect box = ink_box(rendered, photo.ink);
    measured.overlap = overlap(rendered(box), photo.ink(box));
    measured.overlap_with_bitmap = overlap(rendered, cleaned_ink(working));
    const int true_area = cv::countNonZero(photo.ink);
    measured.area_ratio = true_area > 0 ? cv::countNonZero(rendered) / double(true_area) : 0;
    cv::Mat near_ink;
    cv::dilate(photo.ink, near_ink, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    measured.stray_pixels = cv::countNonZero(rendered & ~near_ink);
    if (magnified && !photo.ink_magnified.empty()) {
        const int m = INK_MAGNIFICATION;
        const cv::Rect magnified_box(box.x * m, box.y * m, box.width * m, box.height * m);
        const cv::Mat rendered_magnified
            = rasterize_even_odd(placed(polygons, m, cv::Point2d(magnified_box.x, magnified_box.y)),
                magnified_box.size());
        measured.overlap_magnified
            = overlap(rendered_magnified, photo.ink_magnified(magnified_box));
    }
    return measured;
}

TracedPhoto best_on_slider_grid(const LitPhoto& photo, const ToneSource& source)
{
    std::vector<ToneOffsets> settings;
    for (int brightness = -100; brightness <= 100; brightness += 10)
        for (int contrast = 0; contrast <= 100; contrast += 25)
            settings.push_back({ brightness, contrast });
    // Each setting's trace stands alone, so they are measured side by side.
    std::vector<double> overlaps(settings.size(), -1);
    cv::parallel_for_(cv::Range(0, static_cast<int>(settings.size())), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i)
            overlaps[i] = traced_photo(photo, source, settings[i], false).overlap;
    });
    std::size_t best = 0;
    for (std::size_t i = 1; i < settings.size(); ++i)
        if (overlaps[i] > overlaps[best])
            best = i;
    return traced_photo(photo, source, settings[best]);
}

} // namespace plumvera::testing
