#pragma once

#include <concepts>

namespace plumvera {

// Division rounding toward minus infinity, as window and canvas centring and the mapping of the
// pointer to picture pixels use it.
template <std::integral Whole> constexpr Whole floor_div(Whole a, Whole b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace plumvera
