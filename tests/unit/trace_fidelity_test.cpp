// The saved path must hold the ink that the traced bitmap shows.
#include "processing/trace.h"

#include "handwriting.h"
#include "path_raster.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <string>

using namespace plumvera;

namespace {

// Simplification lets a vertex stray up to a pixel; the rendered edge then moves by at most
// that, plus half a pixel for sampling at pixel centres.
constexpr double FARTHEST_BOUNDARY = 1.5;
constexpr double LEAST_OVERLAP = 0.90;
// From this width on, a one-pixel stray leaves most of a stroke's width in place.
constexpr int NARROWEST_MEASURED_STROKE = 3;

struct Fidelity
{
    double overlap = 0; // intersection over union of the ink
    double farthest = 0; // of a rendered boundary pixel from the bitmap's boundary
};

Fidelity fidelity(const cv::Mat& page)
{
    const TraceResult traced = trace(page);
    const cv::Mat truth = cleaned_ink(page);
    const cv::Mat rendered = plumvera::testing::rasterize_even_odd(
        plumvera::testing::path_polygons(traced.document), page.size());

    Fidelity result;
    const double both = cv::countNonZero(truth & rendered);
    const double either = cv::countNonZero(truth | rendered);
    result.overlap = either > 0 ? both / either : 1.0;

    // Distance of every pixel to the nearest boundary pixel of the bitmap's ink.
    cv::Mat not_boundary(page.size(), CV_8UC1, cv::Scalar(255));
    for (const cv::Point& pixel : plumvera::testing::boundary_pixels(truth))
        not_boundary.at<std::uint8_t>(pixel) = 0;
    cv::Mat distance;
    cv::distanceTransform(not_boundary, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    for (const cv::Point& pixel : plumvera::testing::boundary_pixels(rendered))
        result.farthest = std::max(result.farthest, double(distance.at<float>(pixel)));
    return result;
}

TEST(TraceFidelity, TheRenderedPathCoversTheBitmapsInk)
{
    for (const double scale : { 1.0, 2.5 }) {
        for (const int stroke : { 2, 3, 4, 6, 8, 12 }) {
            SCOPED_TRACE("scale " + std::to_string(scale) + ", stroke " + std::to_string(stroke));
            const Fidelity measured = fidelity(plumvera::testing::handwriting(stroke, scale));
            EXPECT_LE(measured.farthest, FARTHEST_BOUNDARY);
            if (stroke >= NARROWEST_MEASURED_STROKE) {
                EXPECT_GE(measured.overlap, LEAST_OVERLAP);
            }
        }
    }
}

} // namespace
