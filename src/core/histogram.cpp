#include "core/histogram.h"

#include <algorithm>
#include <cmath>

namespace plumvera {

namespace {

// The level at position k (from 0) of the levels sorted ascending.
int level_at(const Histogram& histogram, std::uint64_t k)
{
    std::uint64_t seen = 0;
    for (int level = 0; level < 256; ++level) {
        seen += histogram[level];
        if (seen > k)
            return level;
    }
    return 255;
}

} // namespace

std::uint64_t total_count(const Histogram& histogram)
{
    std::uint64_t n = 0;
    for (std::uint64_t count : histogram)
        n += count;
    return n;
}

float percentile(const Histogram& histogram, float q)
{
    const std::uint64_t n = total_count(histogram);
    if (n == 0)
        return 0.0f;
    // The rank is found in double so that its whole part is exact on images of any size.
    const double rank = static_cast<double>(q) / 100.0 * static_cast<double>(n - 1);
    const auto below = static_cast<std::uint64_t>(std::floor(rank));
    const float fraction = static_cast<float>(rank - static_cast<double>(below));
    const auto low = static_cast<float>(level_at(histogram, below));
    const auto high = static_cast<float>(level_at(histogram, std::min(below + 1, n - 1)));
    return low + (high - low) * fraction;
}

} // namespace plumvera
