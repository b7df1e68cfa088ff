#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plumvera {

// "+" before zero and positive values, the number's own hyphen-minus before negative ones.
std::string signed_value_text(int value);

// A slider position as a tone offset: truncated toward zero.
int truncate_offset(double position);

// An output width or height as typed: blanks around, an optional sign, decimal digits (leading
// zeros allowed). Anything else, zero or less, or too large for an int gives none: an SVG with a
// zero or negative size shows nothing.
std::optional<int> parse_output_dimension(std::string_view text);

} // namespace plumvera
