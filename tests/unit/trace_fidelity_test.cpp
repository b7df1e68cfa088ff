// The saved path must hold the ink that the traced bitmap shows.
#include "trace/trace.h"

#include "handwriting.h"
#include "lit_photos.h"
#include "trace_measures.h"

#include "path_raster.h"
#include "tone/tone_proposal.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <string>
#include <vector>

using namespace plumvera;

namespace {

using plumvera::testing::magnified;

// Simplification lets a vertex stray up to a pixel; the rendered edge then moves by at most
// that, plus half a pixel for sampling at pixel centres.
constexpr double FARTHEST_BOUNDARY = 1.0;
constexpr double LEAST_OVERLAP = 0.90;
// From this width on, a one-pixel stray leaves most of a stroke's width in place.
constexpr int NARROWEST_MEASURED_STROKE = 3;
// Users place a signature at several times the size it was traced at.
constexpr int MAGNIFICATION = 4;

double overlap(const cv::Mat& a, const cv::Mat& b)
{
    const double either = cv::countNonZero(a | b);
    return either > 0 ? cv::countNonZero(a & b) / either : 1.0;
}

struct Fidelity
{
    double overlap = 0; // intersection over union with the cleaned bitmap's ink
    double farthest = 0; // of a rendered boundary pixel from the bitmap's boundary
    // Intersection over union with the strokes drawn at MAGNIFICATION times the size, for the
    // path and for the bitmap's own pixels (what outlines along the pixel edges fill).
    double magnified_path = 0;
    double magnified_pixels = 0;
};

// The page is the drawing made at MAGNIFICATION times its size and averaged down, as a camera
// averages the ink over each pixel; the big drawing is then the truth the path is held to.
Fidelity fidelity(int stroke, double scale)
{
    const cv::Mat drawing = plumvera::testing::handwriting(stroke, scale, MAGNIFICATION);
    cv::Mat page;
    cv::resize(drawing, page, drawing.size() / MAGNIFICATION, 0, 0, cv::INTER_AREA);

    const TraceResult traced = trace(page);
    const cv::Mat truth = cleaned_ink(page);
    const auto polygons = plumvera::testing::as_polygons(traced.polygons);
    const cv::Mat rendered = plumvera::testing::rasterize_even_odd(polygons, page.size());

    Fidelity result;
    result.overlap = overlap(truth, rendered);

    const cv::Mat drawn_ink = drawing < 128;
    result.magnified_path = overlap(drawn_ink,
        plumvera::testing::rasterize_even_odd(magnified(polygons, MAGNIFICATION), drawing.size()));
    cv::Mat pixels;
    cv::resize(traced.bitmap == 0, pixels, drawing.size(), 0, 0, cv::INTER_NEAREST);
    result.magnified_pixels = overlap(drawn_ink, pixels);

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

// At the traced size the path holds the bitmap's ink; enlarged, it follows the strokes more
// closely than the bitmap's staircase of pixels does.
TEST(TraceFidelity, TheRenderedPathCoversTheBitmapsInkAndTheStrokesWhenEnlarged)
{
    for (const double scale : { 1.0, 2.5 }) {
        for (const int stroke : { 2, 3, 4, 6, 8, 12 }) {
            SCOPED_TRACE("scale " + std::to_string(scale) + ", stroke " + std::to_string(stroke));
            const Fidelity measured = fidelity(stroke, scale);
            EXPECT_LE(measured.farthest, FARTHEST_BOUNDARY);
            if (stroke >= NARROWEST_MEASURED_STROKE) {
                EXPECT_GE(measured.overlap, LEAST_OVERLAP);
            }
            EXPECT_GT(measured.magnified_path, measured.magnified_pixels);
            std::printf("scale %.1f, stroke %2d: overlap %.3f at 1x; at %dx %.3f against %.3f "
                        "for the pixels\n",
                scale, stroke, measured.overlap, MAGNIFICATION, measured.magnified_path,
                measured.magnified_pixels);
        }
    }
}

// Smooth at any size: on signatures drawn with pens four pixels wide and more, photographed under
// every light and with every pen, almost none of the outline is drawn as one-pixel staircase
// steps, even where thin parts and narrow gaps keep it to the lattice.
TEST(TraceFidelity, OutlinesAreStraightWhereTheyKeepToTheLattice)
{
    constexpr double MOST_STAIRCASE = 0.03;
    std::vector<plumvera::testing::LitPhoto> photos;
    for (auto& photo : plumvera::testing::drawn_signatures())
        if (photo.name.find("pen 2 px") == std::string::npos
            && photo.name.find("pen 3 px") == std::string::npos)
            photos.push_back(std::move(photo));
    for (auto kind :
        { plumvera::testing::evenly_lit_photos, plumvera::testing::unevenly_lit_photos })
        for (auto& photo : kind())
            photos.push_back(std::move(photo));
    for (const auto& photo : photos) {
        SCOPED_TRACE(photo.name);
        const ToneSource source = plumvera::testing::tone_source_of(photo);
        const auto traced
            = plumvera::testing::traced_photo(photo, source, propose_offsets(source), false);
        EXPECT_LE(traced.staircase, MOST_STAIRCASE);
        EXPECT_GT(traced.overlap, LEAST_OVERLAP);
    }
}

} // namespace
