#include "tone_proposal.h"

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

std::uint64_t total_count(const Histogram& histogram)
{
    std::uint64_t n = 0;
    for (std::uint64_t count : histogram)
        n += count;
    return n;
}

ToneOffsets offsets_from_percentiles(float p5, float p95)
{
    const float mid = (p5 + p95) / 2.0f;
    const float brightness = std::clamp(128.0f - mid, -100.0f, 100.0f);
    const float spread = std::max(p95 - p5, 1.0f);
    const float contrast = std::clamp(50.0f * (255.0f / spread - 1.0f), -100.0f, 100.0f);
    return { static_cast<int>(std::trunc(brightness)), static_cast<int>(std::trunc(contrast)) };
}

constexpr int INK_BELOW = 128;

// True when the brightness and contrast steps with these offsets would turn more than half of
// the paper into ink. A picture with no paper never is.
bool blackens_paper(const Histogram& histogram, ToneOffsets offsets)
{
    const LevelMap map = tone_map(histogram, offsets.brightness, offsets.contrast);
    std::uint64_t paper = 0;
    std::uint64_t blackened = 0;
    for (int level = INK_BELOW; level < 256; ++level) {
        paper += histogram[level];
        if (map[level] < INK_BELOW)
            blackened += histogram[level];
    }
    return paper > 0 && 2 * blackened > paper;
}

} // namespace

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

ToneOffsets propose_offsets(const Histogram& histogram)
{
    const ToneOffsets proposal
        = offsets_from_percentiles(percentile(histogram, 5.0f), percentile(histogram, 95.0f));
    if (blackens_paper(histogram, proposal))
        return {};
    return proposal;
}

ToneOffsets propose_offsets(const cv::Mat& rgb)
{
    return propose_offsets(histogram_of(to_gray(rgb)));
}

} // namespace plumvera
