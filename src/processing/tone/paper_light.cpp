#include "tone/paper_light.h"
#include "tone/gray_levels.h"

#include "tone/tone_proposal.h"
#include "tone/working_image.h"

#include "level_counts.h"
#include "tone/block_average.h"
#include "wide_vectors.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace plumvera {

namespace {

// The reduced picture's long side lies between these: about 512 pixels.
constexpr int SHORTEST_REDUCED_SIDE = 362;
// The closing's square, as a share of the reduced picture's long side: wider than the broadest
// pen (a 34-pixel stroke on a tight crop of 850 pixels), narrower than a shadow.
constexpr double CLOSING_SHARE = 0.08;
// The flattened paper's level: bright, yet below white so that noise does not clip.
constexpr int PAPER_LEVEL = 245;
// An estimate this dark (a black desk) is taken as this, so that nothing is amplified past 15 x.
constexpr int DARKEST_ESTIMATE = 16;
constexpr float UNEVEN_FROM = 0.10f;
// A picture smaller than this on its long side is a crop too small to tell the paper's light
// from the ink: never flattened.
constexpr int SMALLEST_FLATTENED = 128;
// Of the paper's brightness: darker than this no paper is, even in a phone's shadow (0.4) or a
// vignette's corner (0.55); it is ink the closing could not take away, a broad pen's loops on a
// tight crop.
constexpr float INK_FRACTION = 0.2f;
constexpr float DIM_BELOW = 150.0f;

// (1 2 1) x (1 2 1) / 16, rounded, the edges repeated: the closing's corners smoothed away.
cv::Mat smoothed(const cv::Mat& image)
{
    cv::Mat out(image.size(), CV_8UC1);
    const int last_x = image.cols - 1;
    const int last_y = image.rows - 1;
    for (int y = 0; y <= last_y; ++y) {
        const std::uint8_t* rows[3] = { image.ptr<std::uint8_t>(std::max(y - 1, 0)),
            image.ptr<std::uint8_t>(y), image.ptr<std::uint8_t>(std::min(y + 1, last_y)) };
        auto* dst = out.ptr<std::uint8_t>(y);
        for (int x = 0; x <= last_x; ++x) {
            const int left = std::max(x - 1, 0);
            const int right = std::min(x + 1, last_x);
            int sum = 0;
            for (int r = 0; r < 3; ++r) {
                const int weight = r == 1 ? 2 : 1;
                sum += weight * (rows[r][left] + 2 * rows[r][x] + rows[r][right]);
            }
            dst[x] = static_cast<std::uint8_t>((sum + 8) / 16);
        }
    }
    return out;
}

// The darkest and brightest of the estimates around each pixel of a cell: of the 2 x 2 cells whose
// centres surround the pixel, and a cell more on every side, so that the estimate's edge, which
// the reduction and the smoothing blur over a cell or two, always lies within them. For every
// cell (x, y), the top-left of those 2 x 2.
struct Bounds
{
    cv::Mat low;
    cv::Mat high;
};

Bounds neighbourhood_bounds(const cv::Mat& estimate)
{
    // Cells x - 1 to x + 2: a 4 x 4 window whose anchor is its second cell.
    const cv::Mat window = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(4, 4));
    const cv::Point anchor(1, 1);
    Bounds bounds;
    cv::erode(estimate, bounds.low, window, anchor, 1, cv::BORDER_REPLICATE);
    cv::dilate(estimate, bounds.high, window, anchor, 1, cv::BORDER_REPLICATE);
    return bounds;
}

// For every column of the photo, the reduced picture's column whose centre is the nearest at or
// to the left of the pixel's centre; the same serves the rows.
std::vector<int> first_cells(int length, int factor, int cells)
{
    std::vector<int> first(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        // Centres of cell c lie at (c + 0.5) x factor - 0.5 in the photo's pixels.
        const int cell = (2 * i + 1 - factor) >= 0 ? (2 * i + 1 - factor) / (2 * factor) : 0;
        first[static_cast<std::size_t>(i)] = std::min(cell, cells - 1);
    }
    return first;
}

// Cells darker than the floor, and the two rings of cells around them that the reduction and the
// smoothing blurred into them, take step by step the brightest of their neighbours that are
// paper, until none is left.
void fill_from_paper_around(cv::Mat& estimate, int floor)
{
    cv::Mat ink;
    cv::dilate(estimate < floor, ink, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    if (cv::countNonZero(ink) == static_cast<int>(estimate.total()))
        return; // no paper to fill from
    const cv::Mat neighbours = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    estimate.setTo(0, ink);
    while (cv::countNonZero(ink) > 0) {
        cv::Mat grown;
        cv::dilate(estimate, grown, neighbours);
        grown.copyTo(estimate, ink);
        ink = estimate == 0;
    }
}

// 245 over a paper level, in fixed point with 16 bits of fraction: each pixel a multiply, no
// division. The whole part and the fraction are kept apart, each in 16 bits, so that a row is
// flattened in 16-bit lanes: twice as many pixels at a time as in 32-bit ones.
struct Gain
{
    std::uint16_t whole;
    std::uint16_t fraction;
};

Gain gain(int paper)
{
    const auto fixed = static_cast<std::uint32_t>((PAPER_LEVEL * 65536 + paper / 2) / paper);
    return { static_cast<std::uint16_t>(fixed >> 16), static_cast<std::uint16_t>(fixed & 0xFFFF) };
}

// A level times a gain, rounded to the nearest level: (level x gain + 1/2) in whole levels, with
// the fraction's product split into its high half and the rounding bit below it. Exact: the
// whole part of a gain is at most 15, so the result fits in 16 bits.
static_assert((PAPER_LEVEL * 65536 + DARKEST_ESTIMATE / 2) / DARKEST_ESTIMATE < (16 << 16),
    "a gain's whole part must stay below 16");

inline std::uint16_t scaled(std::uint16_t level, std::uint16_t whole, std::uint16_t fraction)
{
    const std::uint32_t product = std::uint32_t { level } * fraction;
    return static_cast<std::uint16_t>(
        level * whole + (product >> 16) + (static_cast<std::uint16_t>(product) >> 15));
}

// One row flattened: each level's paper is its own level within the bounds around it, the
// nearer bound outside them. A level between the bounds is paper and becomes 245 exactly, which
// its own gain gives too.
PLUMVERA_WIDE_VECTORS void flatten_row(const std::uint8_t* gray, const std::uint8_t* low,
    const std::uint8_t* high, const std::uint16_t* low_whole, const std::uint16_t* low_fraction,
    const std::uint16_t* high_whole, const std::uint16_t* high_fraction, std::uint8_t* out,
    int width)
{
    // Both products made for every pixel, then chosen with masks: no branch, so the loop is
    // vectorised.
    for (int x = 0; x < width; ++x) {
        const std::uint16_t level = gray[x];
        const std::uint16_t below = scaled(level, low_whole[x], low_fraction[x]);
        const std::uint16_t above = scaled(level, high_whole[x], high_fraction[x]);
        const auto at_or_below = static_cast<std::uint16_t>(0u - (level <= low[x]));
        const auto at_or_above
            = static_cast<std::uint16_t>((0u - (level >= high[x])) & ~at_or_below);
        const auto value = static_cast<std::uint16_t>((below & at_or_below) | (above & at_or_above)
            | (PAPER_LEVEL & ~(at_or_below | at_or_above)));
        out[x] = static_cast<std::uint8_t>(std::min<std::uint16_t>(value, 255));
    }
}

// How much a picture is reduced by before the paper's light is estimated: a power of two.
int reduction_factor(cv::Size size)
{
    const int long_side = std::max(size.width, size.height);
    const int short_side = std::min(size.width, size.height);
    int factor = 1;
    while (long_side / (2 * factor) >= SHORTEST_REDUCED_SIDE && short_side / (2 * factor) >= 1)
        factor *= 2;
    return factor;
}

// The closing's square on the reduced picture of this long side.
int closing_side(int reduced_long)
{
    return std::max(3, static_cast<int>(CLOSING_SHARE * reduced_long) | 1);
}

// The reduced pixels wholly on the sheet: their blocks' corners all on it.
cv::Mat cells_on_sheet(const Sheet& sheet, cv::Size cells, int factor)
{
    std::vector<cv::Point> reduced_outline;
    for (const cv::Point& corner : sheet.outline)
        reduced_outline.emplace_back(corner.x / factor, corner.y / factor);
    cv::Mat on = cv::Mat::zeros(cells, CV_8UC1);
    cv::fillConvexPoly(on, reduced_outline, cv::Scalar(255));
    // A block cut by the sheet's edge holds the desk's levels too.
    cv::erode(on, on, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    return on;
}

// Off the sheet, each reduced pixel takes the estimate of the nearest on it; the histogram of
// those on it.
Histogram estimate_over_sheet(cv::Mat& estimate, const Sheet& sheet, int factor)
{
    const cv::Mat on = cells_on_sheet(sheet, estimate.size(), factor);
    if (cv::countNonZero(on) == 0)
        return histogram_of(estimate);
    cv::Mat distance;
    cv::Mat labels;
    cv::distanceTransform(
        ~on, distance, labels, cv::DIST_L2, cv::DIST_MASK_5, cv::DIST_LABEL_PIXEL);
    // Each label names one pixel on the sheet: its level, by label.
    std::vector<std::uint8_t> level_of(static_cast<std::size_t>(estimate.total()) + 1, 0);
    Histogram histogram {};
    for (int y = 0; y < estimate.rows; ++y) {
        const std::uint8_t* row = estimate.ptr<std::uint8_t>(y);
        const std::uint8_t* inside = on.ptr<std::uint8_t>(y);
        const int* label = labels.ptr<int>(y);
        for (int x = 0; x < estimate.cols; ++x)
            if (inside[x]) {
                level_of[static_cast<std::size_t>(label[x])] = row[x];
                ++histogram[row[x]];
            }
    }
    for (int y = 0; y < estimate.rows; ++y) {
        std::uint8_t* row = estimate.ptr<std::uint8_t>(y);
        const std::uint8_t* inside = on.ptr<std::uint8_t>(y);
        const int* label = labels.ptr<int>(y);
        for (int x = 0; x < estimate.cols; ++x)
            if (!inside[x])
                row[x] = level_of[static_cast<std::size_t>(label[x])];
    }
    return histogram;
}

} // namespace

bool can_be_flattened(cv::Size size)
{
    if (size.width <= 0 || size.height <= 0)
        return false;
    const int factor = reduction_factor(size);
    const int reduced_long = std::max(size.width, size.height) / factor;
    const int reduced_short = std::min(size.width, size.height) / factor;
    return reduced_short >= closing_side(reduced_long);
}

ReducedPicture reduced_for_paper_light(const cv::Mat& gray)
{
    CV_Assert(gray.type() == CV_8UC1 && !gray.empty());
    ReducedPicture reduced;
    reduced.factor = reduction_factor(gray.size());
    reduced.levels = reduced.factor > 1 ? average_blocks(gray, reduced.factor) : gray;
    return reduced;
}

PaperLight estimate_paper_light(const cv::Mat& gray)
{
    return estimate_paper_light(reduced_for_paper_light(gray));
}

PaperLight estimate_paper_light(const ReducedPicture& reduced_picture, const Sheet& sheet)
{
    PaperLight light;
    light.factor = reduced_picture.factor;
    const cv::Mat& reduced = reduced_picture.levels;

    // The closing takes away the ink, dark and thinner than its square, and keeps the paper.
    const int side = closing_side(std::max(reduced.cols, reduced.rows));
    // Beyond the picture's edges the light goes on as at them: a shadow's edge keeps its slant up
    // to the border instead of being bent where the square leaves the picture.
    cv::Mat padded;
    cv::copyMakeBorder(reduced, padded, side, side, side, side, cv::BORDER_REPLICATE);
    cv::morphologyEx(padded, padded, cv::MORPH_CLOSE,
        cv::getStructuringElement(cv::MORPH_RECT, cv::Size(side, side)));
    light.estimate = smoothed(padded(cv::Rect(side, side, reduced.cols, reduced.rows)));
    const float level = percentile(histogram_of(light.estimate), 95.0f);
    fill_from_paper_around(light.estimate, static_cast<int>(INK_FRACTION * level));

    Histogram histogram {};
    if (sheet.is_whole_picture())
        histogram = histogram_of(light.estimate);
    else
        histogram = estimate_over_sheet(light.estimate, sheet, light.factor);
    const float p5 = percentile(histogram, 5.0f);
    const float p95 = std::max(percentile(histogram, 95.0f), 1.0f);
    light.unevenness = 1.0f - p5 / p95;
    light.level = p95;
    return light;
}

bool is_unevenly_lit(const PaperLight& light)
{
    const int long_side = light.factor * std::max(light.estimate.cols, light.estimate.rows);
    return long_side >= SMALLEST_FLATTENED
        && (light.unevenness >= UNEVEN_FROM || light.level < DIM_BELOW);
}

// Each level is read before its own is written, and no other; the flattened levels are counted
// as they are written, while their rows are still at hand.
Histogram flatten_paper_in_place(cv::Mat& gray, const PaperLight& light, const Sheet& sheet)
{
    const std::vector<SheetSpan> spans = sheet_spans(sheet, gray.size());
    CV_Assert(gray.type() == CV_8UC1 && light.estimate.type() == CV_8UC1);
    Bounds bounds = neighbourhood_bounds(light.estimate);
    bounds.low = cv::max(bounds.low, DARKEST_ESTIMATE);
    bounds.high = cv::max(bounds.high, DARKEST_ESTIMATE);
    const std::vector<int> column_cell = first_cells(gray.cols, light.factor, light.estimate.cols);
    // The columns of each cell, in runs: the first cells rise from left to right.
    std::vector<std::size_t> cell_columns(static_cast<std::size_t>(light.estimate.cols) + 1, 0);
    for (const int cell : column_cell)
        ++cell_columns[static_cast<std::size_t>(cell) + 1];
    for (std::size_t cell = 1; cell < cell_columns.size(); ++cell)
        cell_columns[cell] += cell_columns[cell - 1];
    const std::vector<int> row_cell = first_cells(gray.rows, light.factor, light.estimate.rows);
    std::array<Gain, 256> gains {};
    for (int paper = DARKEST_ESTIMATE; paper < 256; ++paper)
        gains[static_cast<std::size_t>(paper)] = gain(paper);
    Histogram histogram {};
    std::mutex merge;

    // Rows of one row of cells share the bounds along them: laid out once per row of cells.
    cv::parallel_for_(cv::Range(0, light.estimate.rows), [&](const cv::Range& cell_rows) {
        const auto width = static_cast<std::size_t>(gray.cols);
        std::vector<std::uint8_t> low(width);
        std::vector<std::uint8_t> high(width);
        std::vector<std::uint16_t> low_whole(width);
        std::vector<std::uint16_t> low_fraction(width);
        std::vector<std::uint16_t> high_whole(width);
        std::vector<std::uint16_t> high_fraction(width);
        LevelCounts counts;
        const auto first_row = std::lower_bound(row_cell.begin(), row_cell.end(), cell_rows.start);
        for (auto row = first_row; row != row_cell.end() && *row < cell_rows.end;) {
            const int cell_row = *row;
            const std::uint8_t* lows = bounds.low.ptr<std::uint8_t>(cell_row);
            const std::uint8_t* highs = bounds.high.ptr<std::uint8_t>(cell_row);
            for (std::size_t cell = 0; cell + 1 < cell_columns.size(); ++cell) {
                const std::size_t from = cell_columns[cell];
                const std::size_t to = cell_columns[cell + 1];
                std::fill(low.begin() + from, low.begin() + to, lows[cell]);
                std::fill(high.begin() + from, high.begin() + to, highs[cell]);
                const Gain& low_gain = gains[lows[cell]];
                const Gain& high_gain = gains[highs[cell]];
                std::fill(low_whole.begin() + from, low_whole.begin() + to, low_gain.whole);
                std::fill(
                    low_fraction.begin() + from, low_fraction.begin() + to, low_gain.fraction);
                std::fill(high_whole.begin() + from, high_whole.begin() + to, high_gain.whole);
                std::fill(
                    high_fraction.begin() + from, high_fraction.begin() + to, high_gain.fraction);
            }
            for (; row != row_cell.end() && *row == cell_row; ++row) {
                const int y = static_cast<int>(row - row_cell.begin());
                std::uint8_t* levels = gray.ptr<std::uint8_t>(y);
                const SheetSpan span = spans[static_cast<std::size_t>(y)];
                const auto from = static_cast<std::size_t>(span.first);
                const int span_width = span.last - span.first;
                flatten_row(levels + from, low.data() + from, high.data() + from,
                    low_whole.data() + from, low_fraction.data() + from, high_whole.data() + from,
                    high_fraction.data() + from, levels + from, span_width);
                counts.add_row(levels + from, span_width);
            }
        }
        const std::lock_guard lock(merge);
        counts.add_to(histogram);
    });
    return histogram;
}

} // namespace plumvera
