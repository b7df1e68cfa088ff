#pragma once

#include <optional>
#include <string_view>

namespace plumvera {

struct OutputSize
{
    int width = 0;
    int height = 0;
    bool operator==(const OutputSize&) const = default;
};

constexpr int PROPOSED_OUTPUT_WIDTH = 1000;

// The output size proposed for a traced area: 1000 wide and as high as its proportions give,
// rounded half to even, at least 1. None for an area without width or height.
std::optional<OutputSize> proposed_output_size(int width, int height);

// An output width or height as typed: blanks around, an optional sign, decimal digits (leading
// zeros allowed). Anything else, zero or less, or too large for an int gives none: an SVG with a
// zero or negative size shows nothing.
std::optional<int> parse_output_dimension(std::string_view text);

} // namespace plumvera
