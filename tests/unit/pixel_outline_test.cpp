#include "processing/pixel_outline.h"

#include "path_raster.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <functional>
#include <random>

using namespace plumvera;
using plumvera::testing::Polygon;

namespace {

cv::Mat filled_by_outlines(const cv::Mat& ink)
{
    std::vector<Polygon> polygons;
    for (const InkOutline& shape : ink_outlines(ink)) {
        Polygon polygon;
        for (const cv::Point& corner : outline(ink, shape))
            polygon.emplace_back(corner.x, corner.y);
        polygons.push_back(polygon);
    }
    return plumvera::testing::rasterize_even_odd(polygons, ink.size());
}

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

TEST(PixelOutlines, FillExactlyTheInkPixelsHolesIncluded)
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
        { "ink on every edge of the image",
            [] { return cv::Mat(7, 9, CV_8UC1, cv::Scalar(255)); } },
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const cv::Mat ink = c.make();
        EXPECT_EQ(cv::norm(filled_by_outlines(ink), ink, cv::NORM_INF), 0);
    }
}

TEST(PixelOutlines, TurnOnlyAtPixelCornersOfTheShape)
{
    cv::Mat ink = mask({ 40, 30 });
    ink(cv::Rect(10, 5, 20, 10)).setTo(cv::Scalar(255));
    const std::vector<InkOutline> shapes = ink_outlines(ink);
    ASSERT_EQ(shapes.size(), 1u);
    std::vector<cv::Point> corners = outline(ink, shapes[0]);
    std::sort(corners.begin(), corners.end(),
        [](cv::Point a, cv::Point b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); });
    EXPECT_EQ(corners, (std::vector<cv::Point> { { 10, 5 }, { 30, 5 }, { 10, 15 }, { 30, 15 } }));
    // The finder's own polygon runs through the pixel centres: 19 x 9.
    EXPECT_DOUBLE_EQ(shapes[0].area, 19.0 * 9.0);
}

} // namespace
