#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plumvera {

// "+" before zero and positive values, the number's own hyphen-minus before negative ones.
std::string signed_value_text(int value);

// A whole number as text: at most one sign, then decimal digits only (leading zeros allowed),
// within an int's range. None for anything else, blanks included.
std::optional<int> parse_whole_number(std::string_view text);

} // namespace plumvera
