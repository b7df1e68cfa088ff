#include "tone/level_lookup.h"
#include "tone/sharpening.h"
#include "tone/tone_map.h"
#include "tone/working_image.h"

#include "gray_of_rgb.h"
#include "reference_working_image.h"
#include "rgb_road.h"
#include "synthetic_images.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

using namespace plumvera;
using plumvera::testing::reference_working_image;
using plumvera::testing::to_gray;

namespace {

struct PipelineCase
{
    int width;
    int height;
    int brightness;
    int contrast;
};

TEST(WorkingImage, FastRouteEqualsStepByStepReferenceBitForBit)
{
    // Tiny sizes exercise the mirrored borders, where the banded route is most likely to slip.
    const PipelineCase cases[] = {
        { .width = 1, .height = 1, .brightness = 0, .contrast = 0 },
        { .width = 2, .height = 3, .brightness = 37, .contrast = -12 },
        { .width = 5, .height = 1, .brightness = -100, .contrast = 100 },
        { .width = 1, .height = 6, .brightness = 100, .contrast = -100 },
        { .width = 7, .height = 9, .brightness = -90, .contrast = 45 },
        { .width = 64, .height = 65, .brightness = 0, .contrast = 73 },
        { .width = 300, .height = 200, .brightness = -33, .contrast = 0 },
        { .width = 333, .height = 271, .brightness = 12, .contrast = 88 },
        { .width = 130, .height = 257, .brightness = -71, .contrast = -64 },
        // Zero offsets keep every level: the rows are copied, not looked up.
        { .width = 7, .height = 9, .brightness = 0, .contrast = 0 },
        { .width = 333, .height = 271, .brightness = 0, .contrast = 0 },
    };
    unsigned seed = 1;
    for (const auto& c : cases) {
        for (const bool photo : { false, true }) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height)
                + " b=" + std::to_string(c.brightness) + " c=" + std::to_string(c.contrast)
                + (photo ? " photo" : " noise"));
            const cv::Mat rgb = photo ? plumvera::testing::signature_photo(c.width, c.height, seed)
                                      : plumvera::testing::random_rgb(c.width, c.height, seed);
            ++seed;
            // The tone steps on the photo's own gray levels; flattening has tests of its own.
            const ToneSource source = make_tone_source(rgb, Flattening::never);
            const cv::Mat reference = reference_working_image(rgb, c.brightness, c.contrast);
            // Into a picture of its own, the source kept; and over the levels of a source that
            // is done with, whose rows around each band are read before any band writes them.
            ToneSource done_with = source;
            done_with.gray = source.gray.clone();
            const std::uint8_t* levels = done_with.gray.data;
            const cv::Mat kept = working_image(source, c.brightness, c.contrast);
            const cv::Mat over = working_image(std::move(done_with), c.brightness, c.contrast);
            EXPECT_EQ(over.data, levels);
            EXPECT_TRUE(done_with.gray.empty());
            for (const cv::Mat& fast : { kept, over }) {
                ASSERT_EQ(fast.size(), rgb.size());
                ASSERT_EQ(fast.type(), CV_8UC1);
                EXPECT_EQ(cv::norm(fast, reference, cv::NORM_INF), 0);
            }
        }
    }
}

TEST(WorkingImage, CachedSourceGivesTheSameImageForEveryOffset)
{
    const cv::Mat rgb = plumvera::testing::signature_photo(240, 160, 7);
    // The source is built once and used for all 54 pairs of offsets, so a call that changed it
    // would spoil the comparisons after it.
    const ToneSource source = make_tone_source(rgb, Flattening::never);
    for (int b = -100; b <= 100; b += 25)
        for (int c = -100; c <= 100; c += 40)
            EXPECT_EQ(cv::norm(working_image(source, b, c), reference_working_image(rgb, b, c),
                          cv::NORM_INF),
                0)
                << "b=" << b << " c=" << c;
}

TEST(WorkingImage, ToneFactorNeverFallsBelowOneTenth)
{
    // The factor is 1 + offset / 100 with a floor of 0.1. An offset of -90 just reaches the floor;
    // -100 would otherwise give 0 and a black image.
    const std::pair<int, double> cases[]
        = { { 0, 1.0 }, { 100, 2.0 }, { -50, 0.5 }, { -90, 0.1 }, { -100, 0.1 }, { 37, 1.37 } };
    for (const auto& [offset, factor] : cases)
        EXPECT_DOUBLE_EQ(tone_factor(offset), factor) << offset;
}

TEST(WorkingImage, FlatPageIsUnchangedBySharpeningAndDarkenedToOneTenth)
{
    // On a flat page the blur equals the level itself, so sharpening has no difference to add.
    const cv::Mat white(20, 30, CV_8UC3, cv::Scalar::all(255));
    EXPECT_EQ(cv::countNonZero(working_image(white, 0, 0) != 255), 0);
    // 255 x 0.1 = 25.5 rounds to 26; contrast around the mean of a flat page changes nothing.
    EXPECT_EQ(cv::countNonZero(working_image(white, -100, 0) != 26), 0);
    EXPECT_EQ(cv::countNonZero(working_image(white, -100, 100) != 26), 0);
}

TEST(WorkingImage, ContrastTurnsAroundTheMeanAfterBrightness)
{
    // Left half 50, right half 150; the pixels checked lie far from the edge, where the blur is
    // flat.
    cv::Mat rgb(20, 40, CV_8UC3, cv::Scalar::all(50));
    rgb(cv::Rect(20, 0, 20, 20)).setTo(cv::Scalar::all(150));
    // Each level moves to mean + factor x (level - mean): 100 + 2 x (50 - 100) = 0 and 100 + 2 x
    // (150 - 100) = 200.
    const cv::Mat plain = working_image(rgb, 0, 100); // mean 100, factor 2
    EXPECT_EQ(plain.at<uchar>(10, 5), 0);
    EXPECT_EQ(plain.at<uchar>(10, 35), 200);
    // Brightness comes first, so contrast turns around 150 and not 100: 150 + 2 x (75 - 150) = 0,
    // and 150 + 2 x (225 - 150) = 300 is clipped to 255.
    const cv::Mat brighter = working_image(rgb, 50, 100); // levels 75 and 225, mean 150
    EXPECT_EQ(brighter.at<uchar>(10, 5), 0);
    EXPECT_EQ(brighter.at<uchar>(10, 35), 255);
    const cv::Mat softer = working_image(rgb, 0, -50); // factor 0.5 around 100
    EXPECT_EQ(softer.at<uchar>(10, 5), 75);
    EXPECT_EQ(softer.at<uchar>(10, 35), 125);
}

TEST(WorkingImage, UnsharpStepKeepsSmallDifferencesAndPushesLargerOnes)
{
    struct Case
    {
        int level, blurred, expected;
    };
    // With d = level - blurred, a d beyond 3 either way adds 0.8 x d, rounded: 100 - 3.2 = 96.8
    // gives 97. The last two rows would reach 290 and -39 without clipping.
    const Case cases[] = {
        { .level = 100, .blurred = 97, .expected = 100 }, // d = 3 is not above the threshold
        { .level = 100, .blurred = 103, .expected = 100 },
        { .level = 100, .blurred = 96, .expected = 103 }, // 0.8 x 4 = 3.2
        { .level = 100, .blurred = 104, .expected = 97 },
        { .level = 100, .blurred = 95, .expected = 104 },
        { .level = 250, .blurred = 200, .expected = 255 }, // clipped
        { .level = 5, .blurred = 60, .expected = 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(unsharp_level(c.level, c.blurred), c.expected) << c.level << " vs " << c.blurred;
}

TEST(WorkingImage, VectorisedRowEqualsUnsharpLevelForEveryPairOfLevels)
{
    // One row holds every gray level once, so each call to sharpen_row tests all 256 levels
    // against one blurred value, and the 256 calls cover all 65,536 pairs.
    std::vector<std::uint8_t> levels(256);
    for (int level = 0; level < 256; ++level)
        levels[level] = static_cast<std::uint8_t>(level);
    std::vector<std::uint8_t> sharpened(256);
    for (int blurred = 0; blurred < 256; ++blurred) {
        // Equal column sums of 16 x blurred make the 5 x 5 sum exactly 256 x blurred.
        const std::vector<std::uint16_t> vertical(
            256 + 4, static_cast<std::uint16_t>(16 * blurred));
        // The four extra column sums let the window, five columns wide, reach two columns past
        // each end of the row.
        sharpen_row(vertical.data(), levels.data(), sharpened.data(), 256);
        for (int level = 0; level < 256; ++level)
            ASSERT_EQ(sharpened[level], unsharp_level(level, blurred))
                << level << " blurred " << blurred;
    }
}

TEST(WorkingImage, GrayUsesBt601Weights)
{
    // One pixel of each pure colour, red first. If the channels were read in blue-green-red order,
    // the first and last results would change places.
    cv::Mat rgb(1, 3, CV_8UC3);
    rgb.at<cv::Vec3b>(0, 0) = { 255, 0, 0 };
    rgb.at<cv::Vec3b>(0, 1) = { 0, 255, 0 };
    rgb.at<cv::Vec3b>(0, 2) = { 0, 0, 255 };
    const cv::Mat gray = to_gray(rgb);
    EXPECT_EQ(gray.at<uchar>(0, 0), 76); // 0.299 x 255
    EXPECT_EQ(gray.at<uchar>(0, 1), 150); // 0.587 x 255
    EXPECT_EQ(gray.at<uchar>(0, 2), 29); // 0.114 x 255
}

TEST(WorkingImage, EveryLevelLookupEqualsThePlainTableOnRowsOfOddLengths)
{
    cv::RNG random(53);
    std::vector<LevelMap> maps;
    for (int i = 0; i < 4; ++i) {
        LevelMap map;
        for (auto& level : map)
            level = static_cast<std::uint8_t>(random.uniform(0, 256));
        maps.push_back(map);
    }
    Histogram histogram {};
    for (auto& count : histogram)
        count = static_cast<std::uint64_t>(random.uniform(0, 1000));
    maps.push_back(tone_map(histogram, 31, 100));
    maps.push_back(tone_map(histogram, -19, 0));
    // A row's end and its start off the vectors' alignment; the bytes past the end stay as
    // they were.
    const int lengths[] = { 0, 1, 7, 15, 17, 31, 33, 63, 65, 127, 129, 1001, 4001 };
    constexpr int GUARD = 70;
    constexpr std::uint8_t UNTOUCHED = 0xA5;
    for (const LevelLookup& lookup : level_lookups()) {
        for (std::size_t m = 0; m < maps.size(); ++m) {
            const LevelMap& map = maps[m];
            for (const int length : lengths) {
                SCOPED_TRACE(std::string(lookup.instructions) + " map " + std::to_string(m)
                    + " length " + std::to_string(length));
                const int start = 1 + length % 5;
                std::vector<std::uint8_t> row(static_cast<std::size_t>(start + length + GUARD));
                for (auto& level : row)
                    level = static_cast<std::uint8_t>(random.uniform(0, 256));
                std::vector<std::uint8_t> looked_up(row.size(), UNTOUCHED);
                lookup.run(row.data() + start, looked_up.data() + start, length, map);
                for (int x = 0; x < start; ++x)
                    ASSERT_EQ(looked_up[x], UNTOUCHED) << x;
                for (int x = start; x < start + length; ++x)
                    ASSERT_EQ(looked_up[x], map[row[x]]) << x;
                for (std::size_t x = start + length; x < looked_up.size(); ++x)
                    ASSERT_EQ(looked_up[x], UNTOUCHED) << x;
            }
        }
    }
}

} // namespace
