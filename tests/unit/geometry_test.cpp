#include "processing/geometry.h"
#include "processing/output_size.h"

#include <gtest/gtest.h>

using namespace plumvera;

namespace {

TEST(ProposedOutputSize, IsOneThousandWideRoundedHalfToEven)
{
    struct Case
    {
        int width, height, proposed_height;
    };
    const Case cases[] = {
        { 3000, 2000, 667 }, // 666.67
        { 16, 1, 62 }, // 62.5
        { 400, 1, 2 }, // 2.5
        { 8, 3, 375 },
        { 1000, 400, 400 },
        { 3, 1, 333 },
        { 1, 1048576, 1048576000 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(proposed_output_size(c.width, c.height), (OutputSize { 1000, c.proposed_height }))
            << c.width << " x " << c.height;
}

TEST(ProposedOutputSize, NoneForAnEmptyArea)
{
    EXPECT_FALSE(proposed_output_size(0, 10));
    EXPECT_FALSE(proposed_output_size(10, 0));
    EXPECT_FALSE(proposed_output_size(-3, 10));
}

TEST(CropBox, FitsOnlyInsideTheImage)
{
    EXPECT_TRUE(box_fits({ 0, 0, 10, 5 }, 10, 5));
    EXPECT_FALSE(box_fits({ 0, 0, 11, 5 }, 10, 5));
    EXPECT_FALSE(box_fits({ 3, 0, 3, 5 }, 10, 5));
    EXPECT_FALSE(box_fits({ 0, -1, 4, 5 }, 10, 5));
}

} // namespace
