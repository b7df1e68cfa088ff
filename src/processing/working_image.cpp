/*
 * Prepares an 8-bit gray picture and applies brightness, contrast and sharpening to it.
 * tone_source_of_gray does the work that does not depend on the offsets: it evens out the paper
 * where asked or needed, then keeps the gray with its histogram. working_image turns that
 * histogram and the two offsets into a 256-entry map and runs map_and_sharpen over the gray, so
 * new offsets need no new flattening or counting. The histogram must belong to the same gray,
 * because contrast turns about the mean taken from it.
 */
#include "processing/working_image.h"

#include "processing/paper_light.h"
#include "processing/row_bands.h"
#include "processing/tone_steps.h"
#include "wide_vectors.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

namespace plumvera {

cv::Mat to_gray(const cv::Mat& rgb)
{
    CV_Assert(rgb.type() == CV_8UC3);
    cv::Mat gray;
    // Channels must come red first: the type check above cannot tell BGR from RGB, and swapped
    // channels would get each other's weights.
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
    return gray;
}

Histogram histogram_of(const cv::Mat& gray)
{
    CV_Assert(gray.type() == CV_8UC1);
    Histogram histogram {};
    // Each band counts into tables of its own and takes this lock once, to add them to the shared
    // histogram.
    std::mutex merge;
    cv::parallel_for_(
        cv::Range(0, gray.rows),
        [&](const cv::Range& rows) {
            // Four interleaved tables, so neighbouring pixels of one level do not wait on each
            // other.
            std::array<std::array<std::uint32_t, 256>, 4> counts {};
            for (int y = rows.start; y < rows.end; ++y) {
                const std::uint8_t* row = gray.ptr<std::uint8_t>(y);
                int x = 0;
                for (; x + 4 <= gray.cols; x += 4) {
                    ++counts[0][row[x]];
                    ++counts[1][row[x + 1]];
                    ++counts[2][row[x + 2]];
                    ++counts[3][row[x + 3]];
                }
                // The columns left over when the width is not a multiple of four: at width 10,
                // columns 8 and 9 land in table 0.
                for (; x < gray.cols; ++x)
                    ++counts[0][row[x]];
            }
            const std::lock_guard lock(merge);
            for (const auto& table : counts)
                for (int level = 0; level < 256; ++level)
                    histogram[level] += table[level];
        },
        std::max(1, gray.rows / 256));
    return histogram;
}

ToneSource tone_source_of_gray(cv::Mat gray, Flattening flattening)
{
    ToneSource source;
    // A picture whose size cannot be flattened keeps its levels even under Flattening::always,
    // which skips just the test for uneven light.
    if (flattening != Flattening::never && can_be_flattened(gray.size())) {
        const PaperLight light = estimate_paper_light(gray);
        if (flattening == Flattening::always || is_unevenly_lit(light)) {
            // Over the levels themselves when nothing else holds them: one picture in memory.
            if (gray.u != nullptr && gray.u->refcount == 1)
                flatten_paper_in_place(gray, light);
            else
                gray = flatten_paper(gray, light);
            source.flattened = true;
        }
    }
    // Counted after any flattening, so it describes the levels stored, and before the move, which
    // empties gray.
    source.histogram = histogram_of(gray);
    source.gray = std::move(gray);
    return source;
}

int truncate_offset(double position)
{
    return static_cast<int>(std::trunc(position));
}

// An offset of 50 gives 1.5 and -50 gives 0.5; from -90 down the factor stays at 0.1, so it never
// reaches zero or turns negative.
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

// Scales the distance from the mean: level 100 with mean 150 and contrast 20 becomes 150 + 1.2 *
// -50 = 90.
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
    // The mean is that of the brightened picture, found by weighting each mapped level with its
    // pixel count instead of visiting the pixels again. An empty histogram gives mean 0 rather
    // than a division by zero.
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

namespace {

// The five-row ring, the rows fetched around y and the kernel weights are all written for this
// value, so it cannot be changed alone.
constexpr int RADIUS = 2;

} // namespace

// unsharp_level over one row, written in 16-bit lanes so the compiler can vectorise it: the
// weighted sums fit in 16 bits (at most 65280) and the division by 5 is a multiply by
// 13108 / 65536, exact for every numerator up to 1022.
PLUMVERA_WIDE_VECTORS void sharpen_row(
    const std::uint16_t* vertical, const std::uint8_t* centre, std::uint8_t* dst, int width)
{
    // vertical holds width + 4 sums, two extra at each side, while centre and dst hold width
    // levels; so vertical[x + 2] is the column of centre[x].
    for (int x = 0; x < width; ++x) {
        const std::uint16_t sum = static_cast<std::uint16_t>(vertical[x] + vertical[x + 4]
            + 4 * (vertical[x + 1] + vertical[x + 3]) + 6 * vertical[x + 2]);
        // The 5 x 5 weights add up to 256, so the shift by 8 divides by their total and the 128
        // rounds to nearest.
        const std::int16_t blurred
            = static_cast<std::int16_t>(static_cast<std::uint16_t>(sum + 128) >> 8);
        const std::int16_t level = centre[x];
        const std::int16_t d = static_cast<std::int16_t>(level - blurred);
        const std::uint16_t magnitude = static_cast<std::uint16_t>(d < 0 ? -d : d);
        // Four fifths of the difference, rounded: a magnitude of 10 gives 42 / 5 = 8. The largest,
        // 255, gives the numerator 1022, the last one the multiply is exact for.
        const std::uint16_t step
            = static_cast<std::uint16_t>((std::uint32_t(4 * magnitude + 2) * 13108u) >> 16);
        std::int16_t sharpened = static_cast<std::int16_t>(d < 0 ? level - step : level + step);
        sharpened
            = sharpened < 0 ? std::int16_t(0) : (sharpened > 255 ? std::int16_t(255) : sharpened);
        // Differences of 3 or less leave the level as it was, so faint grain is not amplified.
        // Level 100 over a blur of 90 becomes 108.
        dst[x] = static_cast<std::uint8_t>(magnitude > 3 ? sharpened : level);
    }
}

namespace {

// The binomial column sums (1 4 6 4 1) of five mapped rows.
PLUMVERA_WIDE_VECTORS void column_sums(const std::uint8_t* r0, const std::uint8_t* r1,
    const std::uint8_t* r2, const std::uint8_t* r3, const std::uint8_t* r4, std::uint16_t* sums,
    int count)
{
    for (int i = 0; i < count; ++i)
        sums[i] = static_cast<std::uint16_t>(r0[i] + r4[i] + 4 * (r1[i] + r3[i]) + 6 * r2[i]);
}

// Sharpens the rows [first, last) of the mapped image; rows above and below are mapped again
// so each band stands alone.
class SharpenBand : public cv::ParallelLoopBody
{
public:
    // Works out once which column each padded position mirrors: at width 5, positions -2 and -1
    // read columns 2 and 1, and 5 and 6 read 3 and 2. The band keeps references, so gray, map and
    // out must outlive it.
    SharpenBand(const cv::Mat& gray, const LevelMap& map, cv::Mat& out)
        : gray_(gray)
        , map_(map)
        , out_(out)
    {
        const int width = gray.cols;
        columns_.resize(width + 2 * RADIUS);
        for (int i = 0; i < width + 2 * RADIUS; ++i)
            columns_[i] = cv::borderInterpolate(i - RADIUS, width, cv::BORDER_REFLECT_101);
    }

    // May run on several threads at once: the buffers are local and each call writes just its own
    // rows of out_.
    void operator()(const cv::Range& rows) const override
    {
        const int width = gray_.cols;
        const int height = gray_.rows;
        const int padded = width + 2 * RADIUS;
        std::vector<std::uint8_t> ring(5 * static_cast<std::size_t>(padded));
        std::vector<std::uint16_t> vertical(padded);
        // Rows above the image are negative, so "nothing cached" must be a number no row takes.
        std::array<int, 5> ring_row;
        ring_row.fill(std::numeric_limits<int>::min());

        auto mapped_row = [&](int y) -> const std::uint8_t* {
            const int source_row = cv::borderInterpolate(y, height, cv::BORDER_REFLECT_101);
            // Adding 5 keeps the slot of a negative row in range: -2 goes to 3 and -1 to 4. Five
            // consecutive rows take five different slots, so r0 to r4 stay valid together, and
            // each step down maps one new row.
            const int slot = ((y % 5) + 5) % 5;
            std::uint8_t* dst = ring.data() + static_cast<std::size_t>(slot) * padded;
            if (ring_row[slot] != y) {
                const std::uint8_t* src = gray_.ptr<std::uint8_t>(source_row);
                // Fills both margins from the outside in, through the same map as the body, so the
                // blur at the edges sees mapped levels too.
                for (int i = 0; i < RADIUS; ++i) {
                    dst[i] = map_[src[columns_[i]]];
                    dst[padded - 1 - i] = map_[src[columns_[padded - 1 - i]]];
                }
                std::uint8_t* body = dst + RADIUS;
                for (int x = 0; x < width; ++x)
                    body[x] = map_[src[x]];
                ring_row[slot] = y;
            }
            return dst;
        };

        for (int y = rows.start; y < rows.end; ++y) {
            const std::uint8_t* r0 = mapped_row(y - 2);
            const std::uint8_t* r1 = mapped_row(y - 1);
            const std::uint8_t* r2 = mapped_row(y);
            const std::uint8_t* r3 = mapped_row(y + 1);
            const std::uint8_t* r4 = mapped_row(y + 2);
            std::uint16_t* v = vertical.data();
            column_sums(r0, r1, r2, r3, r4, v, padded);

            std::uint8_t* dst = out_.ptr<std::uint8_t>(y);
            const std::uint8_t* centre = r2 + RADIUS;
            sharpen_row(v, centre, dst, width);
        }
    }

private:
    const cv::Mat& gray_;
    const LevelMap& map_;
    cv::Mat& out_;
    std::vector<int> columns_;
};

} // namespace

cv::Mat map_and_sharpen(const cv::Mat& gray, const LevelMap& map)
{
    CV_Assert(gray.type() == CV_8UC1);
    cv::Mat out(gray.size(), CV_8UC1);
    // Without a row or column there is nothing to mirror at the borders, so an empty picture
    // returns before a band is built.
    if (gray.empty())
        return out;
    cv::parallel_for_(cv::Range(0, gray.rows), SharpenBand(gray, map, out), row_bands(gray.rows));
    return out;
}

// With both offsets at 0 the map leaves every level alone, but the picture is still sharpened.
cv::Mat working_image(const ToneSource& source, int brightness, int contrast)
{
    return map_and_sharpen(source.gray, tone_map(source.histogram, brightness, contrast));
}

} // namespace plumvera
