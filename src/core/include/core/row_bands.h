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

// The rows [first, last) of one of a number of bands cut across the rows: as even as whole rows
// allow, together every row once.
struct RowBand
{
    int first = 0;
    int last = 0;
};

constexpr RowBand band_rows(int band, int bands, int rows)
{
    // In 64 bits: a strip of a million rows has some ten thousand bands.
    const auto row_at
        = [&](int b) { return static_cast<int>(static_cast<long long>(b) * rows / bands); };
    return { row_at(band), row_at(band + 1) };
}

} // namespace plumvera
