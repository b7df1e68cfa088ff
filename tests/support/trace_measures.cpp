/*
 * Traces photos whose ink is known and measures how well the outline matches it. traced_photo does
 * the work: it makes the working image, traces it, fills the path again and compares the masks;
 * best_on_slider_grid calls it for each pair of offsets on a grid. The true ink must have the size
 * of the traced image, since both are cropped with one box.
 */
#include "trace_measures.h"

#include "path_raster.h"

#include "processing/svg_document.h"
#include "processing/trace.h"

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

// A 2 x 1 rectangle with only its corners as vertices has two unit sides in a length of 6, so its
// share is a third. Longer straight sides count only towards the length.
double staircase_share(const std::string& document)
{
    double total = 0;
    double steps = 0;
    for (const Polygon& polygon : path_polygons(document))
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
        // The overlaps stay 0, so such offsets lose to any trace that meets the ink at all.
        return measured; // nothing a user could save
    }
    measured.document_bytes = svg_document(
        traced.path_data, traced.bitmap.size(), { traced.bitmap.cols, traced.bitmap.rows })
                                  .size();
    measured.subpaths = traced.subpaths;
    measured.staircase = staircase_share(traced.path_data);
    const std::vector<Polygon> polygons = path_polygons(traced.path_data);
    for (const Polygon& polygon : polygons)
        measured.corners += static_cast<long long>(polygon.size());
    const cv::Mat rendered = rasterize_even_odd(polygons, working.size());
    const cv::Rect box = ink_box(rendered, photo.ink);
    measured.overlap = overlap(rendered(box), photo.ink(box));
    // Compared over the whole image, against the ink at these offsets rather than the true ink:
    // this shows what tracing alone changes.
    measured.overlap_with_bitmap = overlap(rendered, cleaned_ink(working));
    if (magnified && !photo.ink_magnified.empty()) {
        const int m = INK_MAGNIFICATION;
        // The box is scaled along with the ink, so only that part of the magnified path has to be
        // filled.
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
    TracedPhoto best;
    // Below any real overlap, so the first grid point is always taken, even with an overlap of 0.
    // Ties keep the earlier point.
    best.overlap = -1;
    for (int brightness = -100; brightness <= 100; brightness += 10)
        for (int contrast = 0; contrast <= 100; contrast += 25) {
            const TracedPhoto measured
                = traced_photo(photo, source, { brightness, contrast }, false);
            if (measured.overlap > best.overlap)
                best = measured;
        }
    // The 105 grid traces leave out the costly magnified comparison; the winner is traced again to
    // include it.
    return traced_photo(photo, source, best.offsets);
}

} // namespace plumvera::testing
