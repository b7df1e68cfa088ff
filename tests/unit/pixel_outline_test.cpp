#include "trace/pixel_outline.h"

#include "trace/mask_rows.h"

#include "path_raster.h"
#include "topology_masks.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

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

// A row as bits, read pixel by pixel: bit x + 1 of the words is pixel x, the rest paper.
TEST(MaskRows, BitsAreThePixelsOneByOneAtEveryWidth)
{
    cv::RNG random(37);
    for (int width = 0; width <= 300; ++width) {
        cv::Mat row(1, std::max(width, 1), CV_8UC1);
        random.fill(row, cv::RNG::UNIFORM, 0, 256);
        // Runs of paper and of darkest ink too, as masks and photos hold them.
        for (int x = 0; x < width; ++x)
            if (x % 97 < 20)
                row.at<std::uint8_t>(0, x) = x % 2 == 0 ? 0 : 255;
        const std::uint8_t* levels = row.ptr<std::uint8_t>(0);
        std::vector<std::uint64_t> bits(words_for(width));
        const auto bit = [&](int index) { return (bits[index / 64] >> (index % 64)) & 1u; };
        const auto expect_bits = [&](auto is_set, const std::string& what) {
            for (int index = 0; index < static_cast<int>(64 * bits.size()); ++index) {
                const int x = index - 1;
                const bool expected = x >= 0 && x < width && is_set(levels[x]);
                ASSERT_EQ(bit(index), expected ? 1u : 0u)
                    << what << ", width " << width << ", pixel " << x;
            }
        };
        bits.assign(bits.size(), ~std::uint64_t { 0 }); // whatever the words held before
        row_bits(levels, width, bits);
        expect_bits([](int level) { return level != 0; }, "ink");
        for (const int below : { 0, 1, 128, 200, 255, 256 }) {
            bits.assign(bits.size(), ~std::uint64_t { 0 });
            row_bits_below(levels, width, below, bits);
            expect_bits([&](int level) { return level < below; }, "below " + std::to_string(below));
        }
    }
}

TEST(PixelOutlines, FillExactlyTheInkPixelsHolesIncluded)
{
    for (const auto& [what, ink] : plumvera::testing::topology_masks()) {
        SCOPED_TRACE(what);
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
    // Measured on its outline along the pixel edges: its 20 x 10 pixels.
    EXPECT_DOUBLE_EQ(shapes[0].area, 20.0 * 10.0);
}

// The corners counted from the 2 x 2 blocks are those the outlines turn at: on every topology
// mask, and on random masks of every width around the 64-pixel words the count works in.
TEST(PixelOutlines, CornersCountedWithoutTheOutlinesAreTheirs)
{
    const auto corners_of_outlines = [](const cv::Mat& ink) {
        long long corners = 0;
        for (const InkOutline& shape : ink_outlines(ink))
            corners += shape.corners;
        return corners;
    };
    std::vector<std::pair<std::string, cv::Mat>> masks;
    for (const auto& [what, ink] : plumvera::testing::topology_masks())
        masks.emplace_back(what, ink);
    cv::RNG random(11);
    for (const int width : { 1, 7, 8, 9, 63, 64, 65, 127, 130 }) {
        cv::Mat ink(5 + width % 7, width, CV_8UC1);
        random.fill(ink, cv::RNG::UNIFORM, 0, 2);
        masks.emplace_back("random, " + std::to_string(width) + " wide", ink * 255);
    }
    // Tall enough to be counted in bands of rows side by side, joined where they meet.
    for (const int height : { 128, 129, 200 }) {
        cv::Mat ink(height, 70, CV_8UC1);
        random.fill(ink, cv::RNG::UNIFORM, 0, 2);
        masks.emplace_back("random, " + std::to_string(height) + " high", ink * 255);
    }
    const auto length_of_outlines = [](const cv::Mat& ink) {
        long long steps = 0;
        for (const InkOutline& shape : ink_outlines(ink))
            steps += shape.steps;
        return steps;
    };
    for (const auto& [what, ink] : masks) {
        SCOPED_TRACE(what);
        EXPECT_EQ(pixel_edge_counts(ink).corners, corners_of_outlines(ink));
        // The pixel edges counted in the same pass are the outlines' length, walked edge by edge.
        const PixelEdgeCounts counts = pixel_edge_counts(ink);
        EXPECT_EQ(counts.corners, corners_of_outlines(ink));
        EXPECT_EQ(counts.edges, length_of_outlines(ink));
        const PixelEdgeCounts below = pixel_edge_counts_below(255 - ink, 128);
        EXPECT_EQ(below.corners, counts.corners);
        EXPECT_EQ(below.edges, counts.edges);
        // The same ink as the levels below 128 of a gray picture, beside none below 0.
        EXPECT_EQ(corners_of_levels_below(255 - ink, 128, 0),
            std::make_pair(corners_of_outlines(ink), 0LL));
    }
}

// Levels are compared as unsigned bytes at every level, on both sides of 128 and at the ends,
// pixels equal to the level counting as not below it.
TEST(PixelOutlines, CornersBelowALevelAreThoseOfItsMask)
{
    cv::RNG random(12);
    for (const int width : { 15, 16, 17, 130 }) {
        cv::Mat gray(width == 130 ? 199 : 9, width, CV_8UC1);
        random.fill(gray, cv::RNG::UNIFORM, 0, 256);
        for (const int level : { 0, 1, 127, 128, 129, 200, 255, 256 }) {
            SCOPED_TRACE(std::to_string(width) + " wide, level " + std::to_string(level));
            cv::Mat below(gray.size(), CV_8UC1);
            for (int y = 0; y < gray.rows; ++y)
                for (int x = 0; x < gray.cols; ++x)
                    below.at<std::uint8_t>(y, x) = gray.at<std::uint8_t>(y, x) < level ? 255 : 0;
            const long long expected = pixel_edge_counts(below).corners;
            EXPECT_EQ(corners_of_levels_below(gray, level, 128).first, expected);
            EXPECT_EQ(corners_of_levels_below(gray, level, level).second, expected);
        }
    }
}

} // namespace
