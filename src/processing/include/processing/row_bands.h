#pragma once

#include <algorithm>

namespace plumvera {

// How many bands a loop over an image's rows is cut into for OpenCV's parallel_for_: bands of
// 64 rows, enough work each to outweigh handing it to another thread.
constexpr int ROWS_PER_BAND = 64;
constexpr int row_bands(int rows)
{
    return std::max(1, rows / ROWS_PER_BAND);
}

} // namespace plumvera
