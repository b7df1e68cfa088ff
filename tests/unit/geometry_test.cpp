#include "core/geometry.h"
#include "document/output_size.h"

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
        { .width = 3000, .height = 2000, .proposed_height = 667 }, // 666.67
        { .width = 16, .height = 1, .proposed_height = 62 }, // 62.5
        { .width = 400, .height = 1, .proposed_height = 2 }, // 2.5
        { .width = 8, .height = 3, .proposed_height = 375 },
        { .width = 1000, .height = 400, .proposed_height = 400 },
        { .width = 3, .height = 1, .proposed_height = 333 },
        { .width = 1, .height = 1048576, .proposed_height = 1048576000 },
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
