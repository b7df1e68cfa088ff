#include "tone/tone_proposal.h"
#include "tone/tone_map.h"

#include "trace/ink_rules.h"
#include "trace/pixel_outline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace plumvera {

namespace {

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

// A proposal that leaves more than this share of the ink on the paper's side of the cut loses
// strokes: ballpoint and gel-pen signatures leave a quarter to nine tenths there, pictures the
// percentiles serve (clean scans, dark, shadowed and coloured photos, faded ink) 1 % at most, and
// pencil on grainy paper 9 %, with no better setting to reach.
constexpr double MOST_INK_LEFT_AS_PAPER = 0.15;
// A fine pen's edge: at most this share of the split's ink lies apart from the kept ink (a
// hairline's edge leaves none apart; ballpoint and gel strokes a third and more, or wide strokes
// around it), and the kept strokes are at most this wide.
constexpr double LEAST_INK_APART = 0.01;
constexpr double WIDEST_HAIRLINE = 2.5;
// The cut at the split adds strokes, not grain: the ink it makes may have at most this many times
// the outline corners of the ink the percentiles make, or as few as a signature's. A pen's lighter
// parts added at most 2.3 times them (a pencil scan) and fewer on every photo; the grain of a desk
// around the sheet, flattened with the paper, 8.6 times, two million corners.
constexpr long long MOST_CORNERS_RISE = 4;
constexpr long long CORNERS_OF_A_SIGNATURE = 50'000;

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

// Otsu's split of the levels when its two groups are ink and paper, not noise: the last level
// of the ink group. None in a picture of one level or of noise around one level.
std::optional<int> ink_paper_split(const Histogram& histogram)
{
    const std::uint64_t n = total_count(histogram);
    if (n == 0)
        return std::nullopt;
    const int threshold = otsu_threshold(histogram, n);
    const LevelGroup ink = group_of(histogram, 0, threshold);
    const LevelGroup paper = group_of(histogram, threshold + 1, 255);
    const double gap = paper.mean - ink.mean;
    if (ink.count < static_cast<double>(n) * LEAST_INK_FRACTION || ink.count > paper.count
        || gap < LEAST_LEVEL_GAP || gap < LEAST_GAP_IN_PAPER_SPREADS * paper.spread)
        return std::nullopt;
    return threshold;
}

// The brightness that brings the boundary between the split's last ink level and the first
// paper level to 128, with contrast 0.
ToneOffsets offsets_cutting_at(int split)
{
    const double factor = INK_BELOW / (split + 0.5);
    const double brightness = std::clamp(100.0 * (factor - 1.0), -100.0, 100.0);
    return ToneOffsets { static_cast<int>(std::lround(brightness)), 0 };
}

// Faded ink: the offsets that cut at the ink/paper split where 0 and 0 leave no ink at all and
// the whole ink group lies above 128; none otherwise.
std::optional<ToneOffsets> faded_ink_offsets(const Histogram& histogram)
{
    const std::uint64_t n = total_count(histogram);
    std::uint64_t ink_at_zero = 0;
    for (int level = 0; level < INK_BELOW; ++level)
        ink_at_zero += histogram[level];
    // Less ink than the tracer's smallest shape at 0 and 0 traces as an empty document.
    if (n == 0 || static_cast<double>(ink_at_zero) >= smallest_shape_area(static_cast<double>(n)))
        return std::nullopt;
    const std::optional<int> split = ink_paper_split(histogram);
    if (!split || group_of(histogram, 0, *split).mean < INK_BELOW)
        return std::nullopt;
    return offsets_cutting_at(*split);
}

// The share of the split's ink group that the offsets leave on the paper side of 128.
double ink_left_as_paper(const Histogram& histogram, ToneOffsets offsets, int split)
{
    const LevelMap map = tone_map(histogram, offsets.brightness, offsets.contrast);
    std::uint64_t ink = 0;
    std::uint64_t lost = 0;
    for (int level = 0; level <= split; ++level) {
        ink += histogram[level];
        if (map[level] >= INK_BELOW)
            lost += histogram[level];
    }
    return ink > 0 ? static_cast<double>(lost) / static_cast<double>(ink) : 0.0;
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

// The percentile formula, guarded where it blackens the paper or makes speckle of its grain.
ToneOffsets percentile_offsets(const Histogram& histogram)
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

namespace {

// How the ink the split finds fares at a cut, told from the picture itself.
struct InkAtCut
{
    double left_apart = 0; // the share on the paper's side and beside no kept ink
    double kept_width = 0; // twice the kept ink's area over its edge pixels: about its strokes'
                           // width across, at most 2 for hairlines
};

InkAtCut ink_at_cut(const cv::Mat& gray, const Histogram& histogram, ToneOffsets offsets, int split)
{
    const LevelMap map = tone_map(histogram, offsets.brightness, offsets.contrast);
    // Kept ink in a mask framed by paper, so that neighbours need no bounds.
    cv::Mat kept(gray.rows + 2, gray.cols + 2, CV_8UC1, cv::Scalar(0));
    for (int y = 0; y < gray.rows; ++y) {
        const auto* row = gray.ptr<std::uint8_t>(y);
        auto* out = kept.ptr<std::uint8_t>(y + 1) + 1;
        for (int x = 0; x < gray.cols; ++x)
            out[x] = map[row[x]] < INK_BELOW ? 1 : 0;
    }
    std::uint64_t ink = 0;
    std::uint64_t apart = 0;
    std::uint64_t kept_area = 0;
    std::uint64_t kept_edge = 0;
    const auto step = static_cast<std::ptrdiff_t>(kept.step);
    for (int y = 0; y < gray.rows; ++y) {
        const auto* row = gray.ptr<std::uint8_t>(y);
        const auto* here = kept.ptr<std::uint8_t>(y + 1) + 1;
        for (int x = 0; x < gray.cols; ++x) {
            const std::uint8_t* p = here + x;
            if (*p) {
                ++kept_area;
                if (!p[-1] || !p[1] || !p[-step] || !p[step])
                    ++kept_edge;
            }
            if (row[x] > split)
                continue;
            ++ink;
            if (*p)
                continue;
            const bool beside_kept = p[-1] | p[1] | p[-step] | p[step] | p[-step - 1] | p[-step + 1]
                | p[step - 1] | p[step + 1];
            if (!beside_kept)
                ++apart;
        }
    }
    InkAtCut fared;
    if (ink > 0) {
        fared.left_apart = static_cast<double>(apart) / static_cast<double>(ink);
    }
    if (kept_edge > 0)
        fared.kept_width = 2.0 * static_cast<double>(kept_area) / static_cast<double>(kept_edge);
    return fared;
}

// The level from which the offsets make paper: the tone steps keep the levels' order, so the
// ink they make is the levels below it.
int first_paper_level(const Histogram& histogram, ToneOffsets offsets)
{
    const LevelMap map = tone_map(histogram, offsets.brightness, offsets.contrast);
    int level = 0;
    while (level < 256 && map[level] < INK_BELOW)
        ++level;
    return level;
}

// Whether what the cut leaves of the split's ink on the paper's side is a fine pen's anti-aliased
// edge around hairlines (every pixel beside kept ink, the kept strokes at most a hairline wide),
// which is paper more than ink: cutting at the split would double their width.
bool hairline_edge(const cv::Mat& gray, const Histogram& histogram, ToneOffsets offsets, int split)
{
    const InkAtCut fared = ink_at_cut(gray, histogram, offsets, split);
    return fared.left_apart <= LEAST_INK_APART && fared.kept_width <= WIDEST_HAIRLINE;
}

// The levels the proposal looks at: the sheet's, the desk around it made paper.
cv::Mat levels_on_sheet(const ToneSource& source)
{
    if (source.sheet.is_whole_picture())
        return source.gray;
    cv::Mat levels = source.gray.clone();
    const std::vector<SheetSpan> spans = sheet_spans(source.sheet, levels.size());
    for (int y = 0; y < levels.rows; ++y) {
        std::uint8_t* row = levels.ptr<std::uint8_t>(y);
        const SheetSpan span = spans[static_cast<std::size_t>(y)];
        std::fill(row, row + span.first, std::uint8_t { 255 });
        std::fill(row + span.last, row + levels.cols, std::uint8_t { 255 });
    }
    return levels;
}

// The levels on the sheet, made when a step first asks for them and then kept: a sheet on a desk
// costs a copy of the picture.
class SheetLevels
{
public:
    explicit SheetLevels(const ToneSource& source)
        : source_(source)
    { }
    const cv::Mat& get()
    {
        if (!levels_)
            levels_ = levels_on_sheet(source_);
        return *levels_;
    }

private:
    const ToneSource& source_;
    std::optional<cv::Mat> levels_;
};

} // namespace

namespace {

// The proposal the exposure asks for: the percentile offsets, or the cut at the split between ink
// and paper where the ink's levels spread too widely for them.
struct ExposureProposal
{
    ToneOffsets offsets;
    bool at_split = false; // the cut at the split, for ink whose levels spread widely
};

ExposureProposal exposure_offsets(
    const ToneSource& source, const std::optional<int>& split, SheetLevels& sheet_levels)
{
    const Histogram& histogram = source.histogram;
    const ToneOffsets proposal = percentile_offsets(histogram);
    // Ink whose levels spread widely (a ballpoint pressed unevenly, a light gel pen, a pencil)
    // falls partly on the paper's side of the cut the percentiles place: the cut goes to the
    // picture's own split between ink and paper instead, unless that blackens the paper or makes
    // speckle of its grain.
    // The checks from the cheapest: the histogram's, then passes over the picture.
    if (!split)
        return { proposal };
    if (ink_left_as_paper(histogram, proposal, *split) <= MOST_INK_LEFT_AS_PAPER)
        return { proposal, proposal == offsets_cutting_at(*split) && proposal != ToneOffsets {} };
    const ToneOffsets at_split = offsets_cutting_at(*split);
    if (blackens_paper(histogram, at_split)
        || paper_blackened(histogram, at_split) > MOST_PAPER_BLACKENED)
        return { proposal };
    // The corners of the outlines of the ink each makes (before the sharpening): how many shapes,
    // holes and turns it has.
    const cv::Mat& on_sheet = sheet_levels.get();
    const auto [corners_at_split, corners_proposed] = corners_of_levels_below(
        on_sheet, first_paper_level(histogram, at_split), first_paper_level(histogram, proposal));
    if (corners_at_split > CORNERS_OF_A_SIGNATURE
        && corners_at_split > MOST_CORNERS_RISE * corners_proposed)
        return { proposal };
    if (hairline_edge(on_sheet, histogram, proposal, *split))
        return { proposal };
    return { at_split, true };
}

// The pen's own darkness is the level this share of the split's ink group is darker than: its
// strokes' cores, not their anti-aliased or blurred edges, nor a stray darkest pixel of grain.
constexpr double PEN_DARKNESS_SHARE = 0.10;
// At most this share of the split's ink may lie on the paper's side of the half cut and beside no
// ink it keeps (none does on the pictures of one pen).
constexpr double MOST_INK_APART_AT_HALF = 0.01;
// Levels by which the exposure's cut may miss the half level and still stand.
constexpr int CUT_ALREADY_AT_HALF = 2;
// A cut raised above the exposure's that adds at most this share to the ink widens the strokes'
// edges (a phone photo's 1.5 %, a pencil's 11 %); one that adds more has the corners of its ink
// counted, as the split's are, lest it be grain.
constexpr double MOST_INK_ADDED_UNCOUNTED = 0.2;
// Strokes at most this wide at the half cut (twice their area over their edge pixels) are a fine
// pen's: 1 to 3 pixels drawn, blurred or not, measure up to 4.2; a ballpoint's, a gel pen's and a
// pencil's scanned or photographed strokes 4.7 and more.
constexpr double WIDEST_FINE_PEN = 4.5;
// The contrasts tried for the cut at half coverage, steepest first: a steep tone step clips the
// paper's grain and the sharpening's bright halo beside each stroke to white and the stroke's
// core to black, so the outline's edge, read from the ink's share of the pixels across it, is
// measured between the two levels the cut lies halfway between.
constexpr int HALF_CUT_CONTRASTS[] = { 100, 75, 50, 25, 0 };

// The level halfway between the paper's (the median of all levels: most of a sheet is paper) and
// the pen's own darkness: a pixel darker than it is covered by the ink for more than half.
double half_coverage_level(const Histogram& histogram, int split)
{
    Histogram ink_levels {};
    std::copy(histogram.begin(), histogram.begin() + split + 1, ink_levels.begin());
    const float pen = percentile(ink_levels, static_cast<float>(100 * PEN_DARKNESS_SHARE));
    return (percentile(histogram, 50.0f) + pen) / 2.0;
}

// Brightnesses either side of the one the search lands on that are tried as well: the cut moves
// with the brightness almost everywhere in order, and these cover where rounding breaks it.
constexpr int BRIGHTNESS_NEIGHBOURS = 3;

// The brightness that, with this contrast, makes the levels below the cut ink and the rest
// paper, as nearly as whole offsets reach; none where no brightness gets within a level of it.
// A brighter picture makes less ink, so the brightness is searched by halving.
std::optional<ToneOffsets> offsets_cutting_below(const Histogram& histogram, int cut, int contrast)
{
    int low = LOWEST_TONE_OFFSET;
    int high = HIGHEST_TONE_OFFSET;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (first_paper_level(histogram, { middle, contrast }) > cut)
            low = middle + 1;
        else
            high = middle;
    }
    std::optional<ToneOffsets> best;
    int best_miss = 2;
    for (int brightness = std::max(LOWEST_TONE_OFFSET, low - BRIGHTNESS_NEIGHBOURS);
         brightness <= std::min(HIGHEST_TONE_OFFSET, low + BRIGHTNESS_NEIGHBOURS); ++brightness) {
        const ToneOffsets offsets { brightness, contrast };
        const int miss = std::abs(first_paper_level(histogram, offsets) - cut);
        if (miss < best_miss
            || (miss == best_miss && best && std::abs(brightness) < std::abs(best->brightness))) {
            best_miss = miss;
            best = offsets;
        }
    }
    return best;
}

} // namespace

ToneOffsets propose_offsets(const ToneSource& source)
{
    const Histogram& histogram = source.histogram;
    const std::optional<int> split = ink_paper_split(histogram);
    SheetLevels sheet_levels(source);
    const ExposureProposal exposure = exposure_offsets(source, split, sheet_levels);
    if (!split)
        return exposure.offsets;
    // The cut where the ink covers half of a pixel, between the paper's level and the pen's own
    // darkness, keeps the width the pen drew and leaves lighter printed lines (ruling) on the
    // paper's side; the steepest contrast that reaches it places the outline's edges best.
    const int cut = static_cast<int>(std::lround(half_coverage_level(histogram, *split)));
    std::optional<ToneOffsets> at_half;
    for (const int contrast : HALF_CUT_CONTRASTS)
        if ((at_half = offsets_cutting_below(histogram, cut, contrast)))
            break;
    if (!at_half || blackens_paper(histogram, *at_half)
        || paper_blackened(histogram, *at_half) > MOST_PAPER_BLACKENED)
        return exposure.offsets;
    const int half_cut = first_paper_level(histogram, *at_half);
    const int exposure_cut = first_paper_level(histogram, exposure.offsets);
    // A picture whose exposure already cuts at the half level (a drawing in black on white at 0
    // and 0) keeps its levels: every tone step rounds away some of the gray its edges are read
    // from.
    if (std::abs(half_cut - exposure_cut) <= CUT_ALREADY_AT_HALF)
        return exposure.offsets;
    const cv::Mat& on_sheet = sheet_levels.get();
    // Where the exposure cut at the split because the ink's levels spread, they spread along the
    // strokes (a ballpoint's lighter stretches as it pressed less, a pencil's) unless the strokes
    // are a fine pen's, whose lighter levels are its anti-aliased or blurred edge: a stroke's
    // lighter stretch is cut at its own half level nearer the split.
    // Where the half cut makes less ink than the exposure's, the pen may be lighter than the
    // darkest ink on the sheet (a blue ballpoint under a typed letter's black): ink it leaves on
    // the paper's side beside no ink it keeps is strokes lost, and the exposure's cut stays.
    if (exposure.at_split || half_cut < exposure_cut) {
        const InkAtCut fared = ink_at_cut(on_sheet, histogram, *at_half, *split);
        if (fared.left_apart > MOST_INK_APART_AT_HALF
            || (exposure.at_split && fared.kept_width > WIDEST_FINE_PEN))
            return exposure.offsets;
    }
    std::uint64_t ink_at_exposure = 0;
    std::uint64_t ink_added = 0;
    for (int level = 0; level < half_cut; ++level)
        (level < exposure_cut ? ink_at_exposure : ink_added) += histogram[level];
    if (static_cast<double>(ink_added)
        > MOST_INK_ADDED_UNCOUNTED * static_cast<double>(ink_at_exposure)) {
        // Much more ink than the exposure's cut makes: strokes, not the paper's grain.
        const auto [corners_at_half, corners_at_exposure]
            = corners_of_levels_below(on_sheet, half_cut, exposure_cut);
        if (corners_at_half > CORNERS_OF_A_SIGNATURE
            && corners_at_half > MOST_CORNERS_RISE * corners_at_exposure)
            return exposure.offsets;
    }
    return *at_half;
}

namespace {

// The box grown by this share of its width and height on each side: the paper around the ink.
constexpr double PAPER_AROUND_BOX = 0.5;

} // namespace

ToneOffsets propose_offsets_for_box(const ToneSource& source, const CropBox& box)
{
    const cv::Rect picture(0, 0, source.gray.cols, source.gray.rows);
    const int grow_x = static_cast<int>(PAPER_AROUND_BOX * box.width());
    const int grow_y = static_cast<int>(PAPER_AROUND_BOX * box.height());
    const cv::Rect around = cv::Rect(box.x0 - grow_x, box.y0 - grow_y, box.width() + 2 * grow_x,
                                box.height() + 2 * grow_y)
        & picture;
    if (around.empty())
        return propose_offsets(source);
    ToneSource near;
    near.flattened = source.flattened;
    near.gray = source.gray(around).clone();
    const std::vector<SheetSpan> spans = sheet_spans(source.sheet, source.gray.size());
    for (int y = 0; y < near.gray.rows; ++y) {
        std::uint8_t* row = near.gray.ptr<std::uint8_t>(y);
        const SheetSpan span = spans[static_cast<std::size_t>(y + around.y)];
        const int first = std::clamp(span.first - around.x, 0, near.gray.cols);
        const int last = std::clamp(span.last - around.x, first, near.gray.cols);
        for (int x = first; x < last; ++x)
            ++near.histogram[row[x]];
        // Off the sheet, paper: nothing the later passes count as ink.
        std::fill(row, row + first, std::uint8_t { 255 });
        std::fill(row + last, row + near.gray.cols, std::uint8_t { 255 });
    }
    return propose_offsets(near);
}

} // namespace plumvera
