#pragma once

#include "core/histogram.h"

#include <array>
#include <cstdint>

namespace plumvera {

// How many pixels of each gray level some rows hold, counted by one thread and then added into a
// histogram. Four interleaved tables, so that neighbouring pixels of one level do not wait on
// each other.
class LevelCounts
{
public:
    void add_row(const std::uint8_t* row, int width)
    {
        int x = 0;
        for (; x + 4 <= width; x += 4) {
            ++counts_[0][row[x]];
            ++counts_[1][row[x + 1]];
            ++counts_[2][row[x + 2]];
            ++counts_[3][row[x + 3]];
        }
        for (; x < width; ++x)
            ++counts_[0][row[x]];
    }

    void add_to(Histogram& histogram) const
    {
        for (const auto& table : counts_)
            for (int level = 0; level < 256; ++level)
                histogram[level] += table[level];
    }

private:
    std::array<std::array<std::uint32_t, 256>, 4> counts_ {};
};

} // namespace plumvera
