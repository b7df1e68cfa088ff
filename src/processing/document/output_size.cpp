#include "document/output_size.h"

#include "core/value_text.h"

#include <algorithm>

namespace plumvera {

std::optional<OutputSize> proposed_output_size(int width, int height)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    const long long scaled = static_cast<long long>(PROPOSED_OUTPUT_WIDTH) * height;
    long long rounded = scaled / width;
    const long long twice_remainder = 2 * (scaled % width);
    if (twice_remainder > width || (twice_remainder == width && rounded % 2 != 0))
        ++rounded;
    // A very wide area still gets a height an SVG can show.
    return OutputSize { PROPOSED_OUTPUT_WIDTH, static_cast<int>(std::max(1LL, rounded)) };
}

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

std::optional<int> parse_output_dimension(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    const auto value = parse_whole_number(text);
    if (!value || *value <= 0)
        return std::nullopt;
    return value;
}

} // namespace plumvera
