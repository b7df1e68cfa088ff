#pragma once

#include "core/histogram.h"

#include <array>
#include <cstdint>

namespace plumvera {

// A new level for each of the 256 gray levels.
using LevelMap = std::array<std::uint8_t, 256>;

// Factor of a tone offset in -100..100: the larger of 0.1 and 1 + offset / 100.
double tone_factor(int offset);

// Brightness then contrast folded into one table; the contrast mean is taken over the image as it
// leaves the brightness step, which the histogram gives exactly. A zero offset leaves its step out.
LevelMap tone_map(const Histogram& histogram, int brightness, int contrast);

// The rounding of each tone step, shared by every route that builds the working image.
std::uint8_t brightness_level(int level, int brightness);
std::uint8_t contrast_level(int level, double mean, int contrast);

} // namespace plumvera
