#pragma once

// A gray picture's levels counted, and the statistics read from the counts: what the tone
// proposal, the paper light and the outlines' paper level share.

#include <array>
#include <cstdint>

namespace plumvera {

// How many pixels of each gray level a picture, or a part of it, holds.
using Histogram = std::array<std::uint64_t, 256>;

// How many pixels the histogram counts.
std::uint64_t total_count(const Histogram& histogram);

// The q-th percentile (0..100) of the levels counted in the histogram, by linear interpolation
// between the two sorted levels around rank q / 100 x (n - 1), in 32-bit floating point.
float percentile(const Histogram& histogram, float q);

} // namespace plumvera
