#pragma once

namespace plumvera {

// Division rounding toward minus infinity, as window and canvas centring use it.
constexpr int floor_div(int a, int b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace plumvera
