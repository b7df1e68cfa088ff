#include "processing/tone_proposal.h"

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
    for (const auto& [level, count] : counts)
        histogram[level] += count;
    return histogram;
}

TEST(Percentile, InterpolatesLinearlyBetweenSortedLevels)
{
    const Histogram histogram = histogram_with({ { 10, 1 }, { 20, 1 }, { 30, 1 }, { 40, 1 } });
    EXPECT_FLOAT_EQ(percentile(histogram, 0), 10);
    EXPECT_FLOAT_EQ(percentile(histogram, 50), 25); // rank 1.5
    EXPECT_FLOAT_EQ(percentile(histogram, 5), 11.5f); // rank 0.15
    EXPECT_FLOAT_EQ(percentile(histogram, 100), 40);
}

struct ProposalCase
{
    const char* what;
    Histogram histogram;
    ToneOffsets expected;
};

TEST(ProposedOffsets, FollowThePercentilesWithTruncationToward0)
{
    // With 101 pixels, p5 is the 6th level and p95 the 96th.
    const ProposalCase cases[] = {
        { "p5 30, p95 240: mid 135, contrast 10.7",
            histogram_with({ { 30, 6 }, { 100, 89 }, { 240, 6 } }), { -7, 10 } },
        { "p5 31, p95 240: brightness -7.5 truncates to -7",
            histogram_with({ { 31, 6 }, { 100, 89 }, { 240, 6 } }), { -7, 11 } },
        { "spread of exactly 250 gives contrast 0 in 32-bit arithmetic",
            histogram_with({ { 2, 6 }, { 100, 89 }, { 252, 6 } }), { 1, 0 } },
        { "uniform dark page", histogram_with({ { 20, 500 } }), { 100, 100 } },
        { "uniform level 128 keeps its paper", histogram_with({ { 128, 500 } }), { 0, 100 } },
        { "ink on 10 % of a light page", histogram_with({ { 40, 10 }, { 220, 90 } }), { -2, 20 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(propose_offsets(c.histogram), c.expected) << c.what;
}

TEST(ProposedOffsets, FallBackTo0WhenTheyWouldBlackenMostOfThePaper)
{
    // Without the fall-back these would be -72/100, -92/100 and -100/100: wholly black pages.
    const ProposalCase cases[] = {
        { "uniform light page", histogram_with({ { 200, 500 } }), { 0, 0 } },
        { "ink on 4 % of a light page", histogram_with({ { 40, 4 }, { 220, 96 } }), { 0, 0 } },
        { "pure white page", histogram_with({ { 255, 1000 } }), { 0, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(propose_offsets(c.histogram), c.expected) << c.what;
}

TEST(ProposedOffsets, FromRgbUseTheGrayLevels)
{
    cv::Mat rgb(10, 10, CV_8UC3, cv::Scalar(20, 20, 20));
    EXPECT_EQ(propose_offsets(rgb), (ToneOffsets { 100, 100 }));
    rgb.setTo(cv::Scalar(240, 235, 230));
    EXPECT_EQ(propose_offsets(rgb), (ToneOffsets { 0, 0 }));
}

} // namespace
