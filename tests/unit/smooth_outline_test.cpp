// Outlines that run where the ink's edge runs: the same shapes as the mask, never crossing.
#include "processing/pixel_outline.h"
#include "processing/smooth_outline.h"

#include "path_raster.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <functional>
#include <random>
#include <string>

using namespace plumvera;
using plumvera::testing::Polygon;

namespace {

cv::Mat mask(cv::Size size)
{
    return cv::Mat(size, CV_8UC1, cv::Scalar(0));
}

cv::Mat random_pixels(int width, int height, unsigned seed, int percent)
{
    std::mt19937 random(seed);
    cv::Mat ink = mask({ width, height });
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ink.at<std::uint8_t>(y, x) = static_cast<int>(random() % 100) < percent ? 255 : 0;
    return ink;
}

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
    struct Case
    {
        const char* what;
        std::function<cv::Mat()> make;
    };
    const Case cases[] = {
        { "one pixel",
            [] {
                cv::Mat ink = mask({ 5, 5 });
                ink.at<std::uint8_t>(2, 2) = 255;
                return ink;
            } },
        { "pixels touching only at corners, both ways",
            [] {
                cv::Mat ink = mask({ 6, 6 });
                ink.at<std::uint8_t>(1, 1) = ink.at<std::uint8_t>(2, 2) = 255;
                ink.at<std::uint8_t>(1, 4) = ink.at<std::uint8_t>(2, 3) = 255;
                return ink;
            } },
        { "a ring with an island in its hole",
            [] {
                cv::Mat ink = mask({ 40, 40 });
                cv::circle(ink, { 20, 20 }, 15, cv::Scalar(255), cv::FILLED);
                cv::circle(ink, { 20, 20 }, 9, cv::Scalar(0), cv::FILLED);
                cv::circle(ink, { 20, 20 }, 3, cv::Scalar(255), cv::FILLED);
                return ink;
            } },
        { "one-pixel lines, diagonal and straight",
            [] {
                cv::Mat ink = mask({ 30, 30 });
                cv::line(ink, { 2, 2 }, { 27, 20 }, cv::Scalar(255), 1, cv::LINE_8);
                cv::line(ink, { 5, 25 }, { 25, 25 }, cv::Scalar(255), 1, cv::LINE_8);
                return ink;
            } },
        { "ink all over the image", [] { return cv::Mat(7, 9, CV_8UC1, cv::Scalar(255)); } },
        { "ink along every edge of the image, broken at two corners",
            [] {
                cv::Mat ink = mask({ 12, 9 });
                cv::rectangle(ink, { 0, 0 }, { 11, 8 }, cv::Scalar(255), 1, cv::LINE_8);
                ink.at<std::uint8_t>(0, 0) = ink.at<std::uint8_t>(8, 11) = 0;
                ink.at<std::uint8_t>(4, 10) = 255;
                return ink;
            } },
        { "a checkerboard, where every corner is a diagonal meeting",
            [] {
                cv::Mat ink = mask({ 8, 8 });
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        ink.at<std::uint8_t>(y, x) = (x + y) % 2 ? 255 : 0;
                return ink;
            } },
        { "sparse noise", [] { return random_pixels(64, 48, 1, 20); } },
        { "half ink noise", [] { return random_pixels(64, 48, 2, 50); } },
        { "dense noise with many holes", [] { return random_pixels(64, 48, 3, 80); } },
        { "a thick stroke with a loop",
            [] {
                cv::Mat ink = mask({ 120, 80 });
                cv::ellipse(
                    ink, { 60, 40 }, { 40, 25 }, 20, 0, 330, cv::Scalar(255), 6, cv::LINE_8);
                return ink;
            } },
    };
    for (const auto& c : cases) {
        const cv::Mat ink = c.make();
        // The gray picture the ink came from: sharp, its edge along the pixel edges, or blurred as
        // a photo is, where the edge runs between the pixels and thin parts fade.
        const cv::Mat sharp = 255 - ink;
        cv::Mat blurred;
        cv::GaussianBlur(sharp, blurred, { 3, 3 }, 0.8, 0.8, cv::BORDER_REPLICATE);
        for (const auto& [gray, which] : { std::pair { sharp, "sharp" }, { blurred, "blurred" } }) {
            SCOPED_TRACE(std::string(c.what) + ", " + which);
            const std::vector<Polygon> polygons
                = as_polygons(smooth_outlines(gray, ink, ink_outlines(ink)));
            const cv::Mat rendered = plumvera::testing::rasterize_even_odd(polygons, ink.size());
            EXPECT_EQ(shape_counts(rendered), shape_counts(ink));
            EXPECT_EQ(crossings(polygons), 0);
            const cv::Rect2d picture(0, 0, ink.cols, ink.rows);
            for (const Polygon& polygon : polygons)
                for (const cv::Point2d& vertex : polygon)
                    EXPECT_TRUE(vertex.x >= 0 && vertex.y >= 0 && vertex.x <= ink.cols
                        && vertex.y <= ink.rows)
                        << "vertex " << vertex << " outside the " << picture.size() << " picture";
        }
    }
}

} // namespace
