// Outlines that run where the ink's edge runs: the same shapes as the mask, never crossing.
#include "processing/pixel_outline.h"
#include "processing/smooth_outline.h"

#include "path_raster.h"
#include "topology_masks.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <string>

using namespace plumvera;
using plumvera::testing::Polygon;

namespace {

std::vector<Polygon> as_polygons(const std::vector<std::vector<cv::Point>>& outlines)
{
    std::vector<Polygon> polygons;
    for (const auto& outline : outlines) {
        Polygon polygon;
        for (const cv::Point& point : outline)
            polygon.emplace_back(point.x, point.y);
        polygons.push_back(polygon);
    }
    return polygons;
}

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

} // namespace
