#pragma once

// The working image's unsharp mask, and the per-pixel rules it is made of, shared by its fast
// route and the plain step-by-step reference the tests compare it with.

#include "tone/tone_map.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdint>

namespace plumvera {

// The sharpened level of a pixel from its own level and its blurred level (radius 1, 80 %,
// threshold 3). Inline because the sharpening loop calls it for every pixel.
constexpr std::uint8_t unsharp_level(int level, int blurred)
{
    const int d = level - blurred;
    const int magnitude = d < 0 ? -d : d;
    // 80 % of d rounded to the nearest whole level; 4d/5 is never exactly halfway.
    const int step = (4 * magnitude + 2) / 5;
    const int sharpened = std::clamp(level + (d < 0 ? -step : step), 0, 255);
    return static_cast<std::uint8_t>(magnitude > 3 ? sharpened : level);
}

// A 5 x 5 binomial sum (weights adding up to 256) as a whole blurred level.
constexpr int blurred_level(int weighted_sum)
{
    return (weighted_sum + 128) >> 8;
}

// One row of the sharpening pass: vertical holds the column sums (1 4 6 4 1) of the five rows
// around it over width + 4 columns (two mirrored on each side), centre the row's own levels.
// The result equals unsharp_level of each pixel and its blurred level.
void sharpen_row(
    const std::uint16_t* vertical, const std::uint8_t* centre, std::uint8_t* dst, int width);

// Maps every level through the table, then sharpens: the blur is the 5 x 5 binomial kernel
// (1 4 6 4 1)^2 / 256, a Gaussian of standard deviation exactly 1 pixel, with mirrored borders
// (OpenCV's BORDER_REFLECT_101), rounded to whole levels.
cv::Mat map_and_sharpen(const cv::Mat& gray, const LevelMap& map);

// The same, written over the levels themselves: no second picture in memory.
void map_and_sharpen_in_place(cv::Mat& gray, const LevelMap& map);

} // namespace plumvera
