#include "tone/tone_proposal.h"
#include "trace/trace.h"

#include "handwriting.h"
#include "rgb_road.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <initializer_list>
#include <string>
#include <utility>

using namespace plumvera;

namespace {

Histogram histogram_with(std::initializer_list<std::pair<int, std::uint64_t>> counts)
{
    Histogram histogram {};
    // Adding rather than assigning lets a level listed twice accumulate; levels not listed keep
    // the zero from the initialization above.
    for (const auto& [level, count] : counts)
        histogram[level] += count;
    return histogram;
}

TEST(Percentile, InterpolatesLinearlyBetweenSortedLevels)
{
    // Four pixels have ranks 0 to 3, so the 50th percentile sits at rank 0.5 * 3 = 1.5, halfway
    // between 20 and 30.
    const Histogram histogram = histogram_with({ { 10, 1 }, { 20, 1 }, { 30, 1 }, { 40, 1 } });
    EXPECT_FLOAT_EQ(percentile(histogram, 0), 10);
    EXPECT_FLOAT_EQ(percentile(histogram, 50), 25); // rank 1.5
    EXPECT_FLOAT_EQ(percentile(histogram, 5), 11.5f); // rank 0.15
    EXPECT_FLOAT_EQ(percentile(histogram, 100), 40);
}

// The tables below fill these fields in declaration order, some by position alone, so reordering
// them breaks the cases.
struct ProposalCase
{
    const char* what;
    Histogram histogram;
    ToneOffsets expected;
};

// Brightness is 128 less the middle of p5 and p95, cut toward 0 and held within 100: 128 - 135.5 =
// -7.5 gives -7, where rounding down would give -8, and the dark page's 128 - 20 = 108 becomes
// 100.
TEST(ProposedOffsets, FollowThePercentilesWithTruncationToward0)
{
    // With 101 pixels, p5 is the 6th level and p95 the 96th.
    const ProposalCase cases[] = {
        { .what = "p5 30, p95 240: mid 135, contrast 10.7",
            .histogram = histogram_with({ { 30, 6 }, { 100, 89 }, { 240, 6 } }),
            .expected = { -7, 10 } },
        { .what = "p5 31, p95 240: brightness -7.5 truncates to -7",
            .histogram = histogram_with({ { 31, 6 }, { 100, 89 }, { 240, 6 } }),
            .expected = { -7, 11 } },
        { .what = "spread of exactly 250 gives contrast 0 in 32-bit arithmetic",
            .histogram = histogram_with({ { 2, 6 }, { 100, 89 }, { 252, 6 } }),
            .expected = { 1, 0 } },
        { .what = "uniform dark page",
            .histogram = histogram_with({ { 20, 500 } }),
            .expected = { 100, 100 } },
        { .what = "uniform level 128 keeps its paper",
            .histogram = histogram_with({ { 128, 500 } }),
            .expected = { 0, 100 } },
        { .what = "ink on 10 % of a light page",
            .histogram = histogram_with({ { 40, 10 }, { 220, 90 } }),
            .expected = { -2, 20 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(percentile_offsets(c.histogram), c.expected) << c.what;
}

// With ink on 4 of 100 pixels, p5 has rank 4.95 and already lands on paper, so both percentiles
// are 220 and brightness would be 128 - 220 = -92. At 10 % ink, as in the test above, p5 is still
// ink and the spread survives.
TEST(ProposedOffsets, FallBackTo0WhenTheyWouldBlackenMostOfThePaper)
{
    // Without the fall-back these would be -72/100, -92/100 and -100/100: wholly black pages.
    const ProposalCase cases[] = {
        { "uniform light page", histogram_with({ { 200, 500 } }), { 0, 0 } },
        { "ink on 4 % of a light page", histogram_with({ { 40, 4 }, { 220, 96 } }), { 0, 0 } },
        { "pure white page", histogram_with({ { 255, 1000 } }), { 0, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(percentile_offsets(c.histogram), c.expected) << c.what;
}

// Levels first..last, count pixels each.
Histogram with_band(Histogram histogram, int first, int last, std::uint64_t count)
{
    // Both ends count: 150 to 190 at 100 each adds 41 levels, 4100 pixels. The histogram came by
    // value, so a caller can extend one band set into another and still use the first.
    for (int level = first; level <= last; ++level)
        histogram[level] += count;
    return histogram;
}

TEST(ProposedOffsets, FadedInkIsBroughtBelow128WhereTheFallBackWouldLoseIt)
{
    const Histogram faded = with_band(with_band({}, 150, 190, 100), 200, 220, 5000);
    const Histogram light_page = with_band({}, 196, 204, 1000);
    // Only 20 pixels against 1.1 million of paper, too few to justify darkening the page.
    const Histogram dust = with_band(with_band({}, 205, 215, 100000), 150, 150, 20);
    const Histogram clean_scan = with_band(with_band({}, 0, 30, 4), 250, 255, 1000);
    // The same faded band as above, but 2000 pixels at level 100 are already ink without any
    // offset, so the result stays at 0.
    const Histogram faded_with_ink_left = with_band(faded, 100, 100, 2000);
    const ProposalCase cases[] = {
        // Otsu puts the threshold at 188: 128 / 188.5 is a factor of 0.68.
        { "faded ink 150-190 on paper 200-220", faded, { -32, 0 } },
        { "blank page", histogram_with({ { 255, 1000 } }), { 0, 0 } },
        { "uniform light page with noise", light_page, { 0, 0 } },
        { "a few specks of dust are not a signature", dust, { 0, 0 } },
        { "clean scan: 0 and 0 keep its ink", clean_scan, { 0, 0 } },
        { "enough ink below 128 already at 0 and 0", faded_with_ink_left, { 0, 0 } },
        { "a dark photo never falls back", histogram_with({ { 40, 10 }, { 120, 90 } }),
            { 48, 100 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(percentile_offsets(c.histogram), c.expected) << c.what;
}

TEST(ProposedOffsets, AFadedSignatureIsTraced)
{
    // A signature printed faintly: ink at level 170 on paper at 210, with sensor noise.
    const cv::Mat strokes = plumvera::testing::handwriting(5);
    cv::Mat gray;
    strokes.convertTo(gray, CV_8U, 40.0 / 255.0, 170);
    cv::Mat noise(gray.size(), CV_8SC1);
    cv::RNG(3).fill(noise, cv::RNG::NORMAL, 0, 2);
    cv::add(gray, noise, gray, cv::noArray(), CV_8U);
    cv::Mat rgb;
    cv::cvtColor(gray, rgb, cv::COLOR_GRAY2RGB);

    const ToneOffsets offsets = propose_offsets(rgb);
    EXPECT_LT(offsets.brightness, 0);
    const cv::Mat ink = cleaned_ink(working_image(rgb, offsets.brightness, offsets.contrast));
    const cv::Mat truth = strokes < 128;
    const double overlap
        = double(cv::countNonZero(ink & truth)) / double(cv::countNonZero(ink | truth));
    EXPECT_GT(overlap, 0.8);
    EXPECT_FALSE(trace(working_image(rgb, offsets.brightness, offsets.contrast)).polygons.empty());
}

TEST(ProposedOffsets, FromRgbUseTheGrayLevels)
{
    cv::Mat rgb(10, 10, CV_8UC3, cv::Scalar(20, 20, 20));
    EXPECT_EQ(propose_offsets(rgb), (ToneOffsets { 100, 100 }));
    // Unequal channels whose weighted gray lies between 230 and 240, a uniform light page that
    // must fall back.
    rgb.setTo(cv::Scalar(240, 235, 230));
    EXPECT_EQ(propose_offsets(rgb), (ToneOffsets { 0, 0 }));
}

} // namespace
