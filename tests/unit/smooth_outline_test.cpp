// Outlines that run where the ink's edge runs: the same shapes as the mask, never crossing.
#include "trace/pixel_outline.h"
#include "trace/smooth_outline.h"

#include "path_raster.h"
#include "tone/working_image.h"
#include "topology_masks.h"
#include "trace/trace.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <string>

using namespace plumvera;
using plumvera::testing::as_polygons;
using plumvera::testing::Polygon;

namespace {

// Shapes of ink (8-connected) and of paper (4-connected, the ring around the picture included):
// the number of each, which no outline may change.
std::pair<int, int> shape_counts(const cv::Mat& ink)
{
    cv::Mat labels;
    const int ink_shapes = cv::connectedComponents(ink, labels, 8) - 1;
    cv::Mat paper;
    cv::copyMakeBorder(ink == 0, paper, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(255));
    const int paper_shapes = cv::connectedComponents(paper, labels, 4) - 1;
    return { ink_shapes, paper_shapes };
}

long long side(cv::Point2d a, cv::Point2d b, cv::Point2d c)
{
    const double value = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    return (value > 0) - (value < 0);
}

// Pairs of edges that cross properly, each through the other's inside: what would change the
// even-odd fill.
int crossings(const std::vector<Polygon>& polygons)
{
    std::vector<std::pair<cv::Point2d, cv::Point2d>> edges;
    for (const Polygon& polygon : polygons)
        for (std::size_t i = 0; i < polygon.size(); ++i)
            edges.emplace_back(polygon[i], polygon[(i + 1) % polygon.size()]);
    int count = 0;
    for (std::size_t i = 0; i < edges.size(); ++i)
        for (std::size_t j = i + 1; j < edges.size(); ++j) {
            const auto& [a, b] = edges[i];
            const auto& [c, d] = edges[j];
            if (side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0)
                ++count;
        }
    return count;
}

TEST(SmoothOutlines, KeepEveryShapeAndHoleAndNeverCross)
{
    for (const auto& [what, ink] : plumvera::testing::topology_masks()) {
        // The gray picture the ink came from: sharp, its edge along the pixel edges, or blurred as
        // a photo is, where the edge runs between the pixels and thin parts fade.
        const cv::Mat sharp = 255 - ink;
        cv::Mat blurred;
        cv::GaussianBlur(sharp, blurred, { 3, 3 }, 0.8, 0.8, cv::BORDER_REPLICATE);
        for (const auto& [gray, which] : { std::pair { sharp, "sharp" }, { blurred, "blurred" } }) {
            SCOPED_TRACE(what + ", " + which);
            const std::vector<Polygon> polygons
                = as_polygons(smooth_outlines(gray, ink, ink_outlines(ink)));
            const cv::Mat rendered = plumvera::testing::rasterize_even_odd(polygons, ink.size());
            EXPECT_EQ(shape_counts(rendered), shape_counts(ink));
            EXPECT_EQ(crossings(polygons), 0);
            for (const Polygon& polygon : polygons)
                for (const cv::Point2d& vertex : polygon)
                    EXPECT_TRUE(vertex.x >= 0 && vertex.y >= 0 && vertex.x <= ink.cols
                        && vertex.y <= ink.rows)
                        << "vertex " << vertex << " outside the picture";
        }
    }
}

// A page with two slanted strokes of one width, one dark and one lighter, as a ballpoint's where
// it pressed less, each pixel as much darker as the ink covers of it (sampled 16 times each way),
// then blurred as a lens blurs.
struct TwoStrokes
{
    static constexpr double WIDTH = 9.4;
    static constexpr double SLANT = 0.37; // pixels across for each pixel down
    static constexpr double DARK_LEFT = 20.3;
    static constexpr double LIGHT_LEFT = 60.6;
    cv::Mat gray;
};

TwoStrokes two_strokes(double blur)
{
    constexpr double PAPER = 245;
    constexpr double DARK = 20;
    constexpr double LIGHT = 60;
    constexpr int SAMPLES = 16;
    TwoStrokes page;
    cv::Mat levels(60, 100, CV_64F);
    for (int y = 0; y < levels.rows; ++y)
        for (int x = 0; x < levels.cols; ++x) {
            double dark = 0;
            double light = 0;
            for (int sy = 0; sy < SAMPLES; ++sy)
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    const double px = x + (sx + 0.5) / SAMPLES;
                    const double across = px - TwoStrokes::SLANT * (y + (sy + 0.5) / SAMPLES);
                    dark += across >= TwoStrokes::DARK_LEFT
                        && across < TwoStrokes::DARK_LEFT + TwoStrokes::WIDTH;
                    light += across >= TwoStrokes::LIGHT_LEFT
                        && across < TwoStrokes::LIGHT_LEFT + TwoStrokes::WIDTH;
                }
            constexpr double ALL = SAMPLES * SAMPLES;
            levels.at<double>(y, x)
                = PAPER - dark / ALL * (PAPER - DARK) - light / ALL * (PAPER - LIGHT);
        }
    if (blur > 0)
        cv::GaussianBlur(levels, levels, cv::Size(0, 0), blur, blur, cv::BORDER_REPLICATE);
    levels.convertTo(page.gray, CV_8U);
    return page;
}

// Where a stroke's edge lies between the pixels is read from the ink it leaves in them, so a
// stroke keeps its width placed four times larger: sharp or blurred, sharpened as the working
// image is, and light beside a dark one.
TEST(SmoothOutlines, AStrokeKeepsItsWidthWhateverItsDarkness)
{
    // Corners are whole numbers, so a slanted side stands off its edge by a little; and a light
    // stroke's bitmap runs thinner than its ink, whose edge the outline follows only so far.
    constexpr double WIDTH_KEPT_WITHIN = 0.2;
    constexpr int M = 4;
    for (const double blur : { 0.0, 0.8 }) {
        SCOPED_TRACE("blur " + std::to_string(blur));
        const TwoStrokes page = two_strokes(blur);
        const cv::Mat working
            = working_image(tone_source_of_gray(page.gray, Flattening::never), 0, 0);
        const TraceResult traced = trace(working);
        const cv::Mat rendered = plumvera::testing::rasterize_even_odd(
            plumvera::testing::magnified(as_polygons(traced.polygons), M), working.size() * M);
        for (const double left : { TwoStrokes::DARK_LEFT, TwoStrokes::LIGHT_LEFT }) {
            SCOPED_TRACE("stroke from " + std::to_string(left));
            // Rows away from the strokes' ends, each stroke alone in its stretch of the row.
            double width = 0;
            int rows = 0;
            for (int y = 10 * M; y < 50 * M; ++y) {
                const double middle
                    = (left + TwoStrokes::WIDTH / 2 + TwoStrokes::SLANT * (y + 0.5) / M) * M;
                const int from = static_cast<int>(middle - 12 * M);
                const int to = static_cast<int>(middle + 12 * M);
                width += cv::countNonZero(rendered.row(y).colRange(from, to)) / double(M);
                ++rows;
            }
            EXPECT_NEAR(width / rows, TwoStrokes::WIDTH, WIDTH_KEPT_WITHIN);
        }
    }
}

} // namespace
