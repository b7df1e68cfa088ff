#include "core/value_text.h"
#include "document/output_size.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace plumvera;

namespace {

TEST(SignedValueText, PlusBeforeZeroAndPositiveValues)
{
    const std::pair<int, const char*> cases[]
        = { { 0, "+0" }, { 37, "+37" }, { -12, "-12" }, { 100, "+100" }, { -100, "-100" } };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(signed_value_text(value), text);
}

TEST(OutputDimension, AcceptsWholeNumbersAboveZeroOnly)
{
    // White space is dropped around the number but refused inside it. 2147483647 is the largest
    // 32-bit int, so one more must give no value instead of wrapping round.
    const std::pair<const char*, std::optional<int>> cases[] = {
        { "1200", 1200 },
        { "  1200 ", 1200 },
        { "\t7\n", 7 },
        { "+5", 5 },
        { "0012", 12 },
        { "2147483647", 2147483647 },
        { "12.5", std::nullopt },
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "abc", std::nullopt },
        { "12px", std::nullopt },
        { "+", std::nullopt },
        { "+ 5", std::nullopt },
        { "1 2", std::nullopt },
        { "0", std::nullopt },
        { "-0", std::nullopt },
        { "-5", std::nullopt },
        { "2147483648", std::nullopt },
        { "99999999999999999999", std::nullopt },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parse_output_dimension(text), expected) << "'" << text << "'";
}

} // namespace
