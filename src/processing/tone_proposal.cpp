#include "processing/tone_proposal.h"

#include "ink_rules.h"

#include <algorithm>
#include <cmath>
#include <optional>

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

// The paper is the brighter of the two groups Otsu's threshold splits the levels into; an offset
// that turns more than this share of it into ink makes speckle of its grain (a pencil signature
// on grainy paper proposes -47 and +43, which blackens a third of its paper; proposals that help,
// on clean, faded, ruled, grainy, blue-inked and coloured pages, blacken 0.3 % at most).
constexpr double MOST_PAPER_BLACKENED = 0.01;

// Faded ink: a signature whose every level sits above 128 is lost at 0 and 0, though it stands
// apart from the paper. These say when two groups of levels are ink and paper and not noise.
constexpr double LEAST_LEVEL_GAP = 20; // between the two groups' mean levels
constexpr double LEAST_GAP_IN_PAPER_SPREADS = 3; // the gap against the paper's own noise
constexpr double LEAST_INK_FRACTION = 1.0 / 2000; // fewer ink pixels are specks and dust

// Otsu's threshold: the level t that best splits the levels into t and below, and above t.
int otsu_threshold(const Histogram& histogram, std::uint64_t n)
{
    double total_sum = 0;
    for (int level = 0; level < 256; ++level)
        total_sum += static_cast<double>(level) * static_cast<double>(histogram[level]);
    double below_count = 0;
    double below_sum = 0;
    double best = -1;
    int threshold = 0;
    for (int level = 0; level < 255; ++level) {
        below_count += static_cast<double>(histogram[level]);
        below_sum += static_cast<double>(level) * static_cast<double>(histogram[level]);
        const double above_count = static_cast<double>(n) - below_count;
        if (below_count == 0 || above_count == 0)
            continue;
        const double difference = below_sum / below_count - (total_sum - below_sum) / above_count;
        const double between = below_count * above_count * difference * difference;
        if (between > best) {
            best = between;
            threshold = level;
        }
    }
    return threshold;
}

struct LevelGroup
{
    double count = 0;
    double mean = 0;
    double spread = 0; // standard deviation
};

LevelGroup group_of(const Histogram& histogram, int first, int last)
{
    LevelGroup group;
    double sum = 0;
    double squares = 0;
    for (int level = first; level <= last; ++level) {
        const auto count = static_cast<double>(histogram[level]);
        group.count += count;
        sum += level * count;
        squares += static_cast<double>(level) * level * count;
    }
    if (group.count > 0) {
        group.mean = sum / group.count;
        group.spread = std::sqrt(std::max(0.0, squares / group.count - group.mean * group.mean));
    }
    return group;
}

// The brightness that brings the threshold between faded ink and its paper to 128, with
// contrast 0; none when the picture holds no such two groups or 0 and 0 already keep its ink.
std::optional<ToneOffsets> faded_ink_offsets(const Histogram& histogram)
{
    const std::uint64_t n = total_count(histogram);
    std::uint64_t ink_at_zero = 0;
    for (int level = 0; level < INK_BELOW; ++level)
        ink_at_zero += histogram[level];
    // Less ink than the tracer's smallest shape at 0 and 0 traces as an empty document.
    if (n == 0 || static_cast<double>(ink_at_zero) >= smallest_shape_area(static_cast<double>(n)))
        return std::nullopt;

    const int threshold = otsu_threshold(histogram, n);
    const LevelGroup ink = group_of(histogram, 0, threshold);
    const LevelGroup paper = group_of(histogram, threshold + 1, 255);
    const double gap = paper.mean - ink.mean;
    if (ink.mean < INK_BELOW || ink.count < static_cast<double>(n) * LEAST_INK_FRACTION
        || ink.count > paper.count || gap < LEAST_LEVEL_GAP
        || gap < LEAST_GAP_IN_PAPER_SPREADS * paper.spread)
        return std::nullopt;

    // The boundary between level t and level t + 1 goes to 128.
    const double factor = INK_BELOW / (threshold + 0.5);
    const double brightness = std::clamp(100.0 * (factor - 1.0), -100.0, 100.0);
    return ToneOffsets { static_cast<int>(std::lround(brightness)), 0 };
}

// The share of the paper group that the offsets turn into ink; none in a picture of one level,
// which has no paper apart from its ink.
double paper_blackened(const Histogram& histogram, ToneOffsets offsets)
{
    const std::uint64_t n = total_count(histogram);
    if (n == 0)
        return 0;
    const int threshold = otsu_threshold(histogram, n);
    const LevelMap map = tone_map(histogram, offsets.brightness, offsets.contrast);
    std::uint64_t paper = 0;
    std::uint64_t blackened = 0;
    for (int level = threshold + 1; level < 256; ++level) {
        paper += histogram[level];
        if (map[level] < INK_BELOW)
            blackened += histogram[level];
    }
    if (paper == n)
        return 0;
    return static_cast<double>(blackened) / static_cast<double>(paper);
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
    const ToneOffsets fallback = faded_ink_offsets(histogram).value_or(ToneOffsets {});
    if (blackens_paper(histogram, proposal))
        return fallback;
    // Speckle of the paper's grain: the fall-back does better, unless the paper is so dim that
    // the fall-back turns even more of it into ink.
    const double speckle = paper_blackened(histogram, proposal);
    if (speckle > MOST_PAPER_BLACKENED && paper_blackened(histogram, fallback) < speckle)
        return fallback;
    return proposal;
}

ToneOffsets propose_offsets(const cv::Mat& rgb)
{
    return propose_offsets(histogram_of(to_gray(rgb)));
}

} // namespace plumvera
