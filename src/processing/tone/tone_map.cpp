#include "tone/tone_map.h"

#include <algorithm>
#include <cmath>

namespace plumvera {

double tone_factor(int offset)
{
    return std::max(0.1, 1.0 + offset / 100.0);
}

namespace {

std::uint8_t clip_level(long value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0L, 255L));
}

} // namespace

std::uint8_t brightness_level(int level, int brightness)
{
    return clip_level(std::lround(level * tone_factor(brightness)));
}

std::uint8_t contrast_level(int level, double mean, int contrast)
{
    return clip_level(std::lround(mean + tone_factor(contrast) * (level - mean)));
}

LevelMap tone_map(const Histogram& histogram, int brightness, int contrast)
{
    LevelMap map;
    for (int level = 0; level < 256; ++level)
        map[level] = brightness != 0 ? brightness_level(level, brightness)
                                     : static_cast<std::uint8_t>(level);
    if (contrast != 0) {
        std::uint64_t count = 0;
        std::uint64_t sum = 0;
        for (int level = 0; level < 256; ++level) {
            count += histogram[level];
            sum += histogram[level] * map[level];
        }
        const double mean = count > 0 ? static_cast<double>(sum) / static_cast<double>(count) : 0.0;
        for (auto& mapped : map)
            mapped = contrast_level(mapped, mean, contrast);
    }
    return map;
}

} // namespace plumvera
