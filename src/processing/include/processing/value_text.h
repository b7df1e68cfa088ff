#pragma once

#include <string>

namespace plumvera {

// "+" before zero and positive values, the number's own hyphen-minus before negative ones.
std::string signed_value_text(int value);

} // namespace plumvera
