#include "processing/working_image.h"

#include "level_counts.h"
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
    std::mutex merge;
    cv::parallel_for_(
        cv::Range(0, gray.rows),
        [&](const cv::Range& rows) {
            LevelCounts counts;
            for (int y = rows.start; y < rows.end; ++y)
                counts.add_row(gray.ptr<std::uint8_t>(y), gray.cols);
            const std::lock_guard lock(merge);
            counts.add_to(histogram);
        },
        std::max(1, gray.rows / 256));
    return histogram;
}

namespace {

// Whether a picture's levels may be written over: no other picture shares them.
bool holds_its_levels_alone(const cv::Mat& picture)
{
    return picture.u != nullptr && picture.u->refcount == 1;
}

} // namespace

ToneSource tone_source_of_gray(cv::Mat gray, Flattening flattening)
{
    ToneSource source;
    if (can_be_flattened(gray.size())) {
        const ReducedPicture reduced = reduced_for_paper_light(gray);
        source.sheet = find_sheet(gray, reduced.levels, reduced.factor);
        if (flattening != Flattening::never) {
            const PaperLight light = estimate_paper_light(reduced, source.sheet);
            if (flattening == Flattening::always || is_unevenly_lit(light)) {
                // Over the levels themselves when nothing else holds them: one picture in memory.
                if (!holds_its_levels_alone(gray))
                    gray = gray.clone();
                source.histogram = flatten_paper_in_place(gray, light, source.sheet);
                source.flattened = true;
            }
        }
    }
    if (!source.flattened)
        source.histogram = histogram_on_sheet(gray, source.sheet);
    source.gray = std::move(gray);
    return source;
}

Histogram histogram_on_sheet(const cv::Mat& gray, const Sheet& sheet)
{
    if (sheet.is_whole_picture())
        return histogram_of(gray);
    Histogram histogram {};
    const std::vector<SheetSpan> spans = sheet_spans(sheet, gray.size());
    for (int y = 0; y < gray.rows; ++y) {
        const std::uint8_t* row = gray.ptr<std::uint8_t>(y);
        const SheetSpan span = spans[static_cast<std::size_t>(y)];
        for (int x = span.first; x < span.last; ++x)
            ++histogram[row[x]];
    }
    return histogram;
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

// Sharpens the picture band by band, each band's rows mapped and kept in a ring of five as the
// blur passes down. A band also needs the two rows above and below it. Written into a picture of
// its own, it maps them again; written over the picture itself, other bands (or, mirrored at the
// picture's ends, its own earlier rows) may already have written them, so they are mapped once
// before any band is sharpened.
class SharpenBands
{
public:
    SharpenBands(const cv::Mat& gray, const LevelMap& map, cv::Mat& out)
        : gray_(gray)
        , map_(map)
        , out_(out)
        , padded_(gray.cols + 2 * RADIUS)
        , bands_(row_bands(gray.rows))
        , in_place_(out.data == gray.data)
        , keeps_levels_(is_identity(map))
    {
        columns_.resize(static_cast<std::size_t>(padded_));
        for (int i = 0; i < padded_; ++i)
            columns_[static_cast<std::size_t>(i)]
                = cv::borderInterpolate(i - RADIUS, gray.cols, cv::BORDER_REFLECT_101);
    }

    void run()
    {
        if (in_place_) {
            beside_.resize(
                4 * static_cast<std::size_t>(bands_) * static_cast<std::size_t>(padded_));
            cv::parallel_for_(cv::Range(0, bands_), [&](const cv::Range& bands) {
                for (int band = bands.start; band < bands.end; ++band) {
                    const RowBand rows = band_rows(band, bands_, gray_.rows);
                    for (int i = 0; i < 4; ++i)
                        map_row(outside_row(rows, i), beside(band, i));
                }
            });
        }
        cv::parallel_for_(
            cv::Range(0, bands_),
            [&](const cv::Range& bands) {
                for (int band = bands.start; band < bands.end; ++band)
                    sharpen(band);
            },
            bands_);
    }

private:
    // The rows a band reads but does not write, i from 0 to 3: two above it, two below.
    static int outside_row(const RowBand& rows, int i)
    {
        return i < 2 ? rows.first - RADIUS + i : rows.last + i - 2;
    }

    std::uint8_t* beside(int band, int i)
    {
        return beside_.data()
            + (4 * static_cast<std::size_t>(band) + static_cast<std::size_t>(i))
            * static_cast<std::size_t>(padded_);
    }

    // Row y of the mapped picture, mirrored beyond its edges, with its mirrored columns.
    void map_row(int y, std::uint8_t* dst) const
    {
        // In locals: the bytes written could otherwise be the members, read again at each one.
        const int width = gray_.cols;
        const int padded = padded_;
        const std::uint8_t* table = map_.data();
        const int* columns = columns_.data();
        const std::uint8_t* src
            = gray_.ptr<std::uint8_t>(cv::borderInterpolate(y, gray_.rows, cv::BORDER_REFLECT_101));
        for (int i = 0; i < RADIUS; ++i) {
            dst[i] = table[src[columns[i]]];
            dst[padded - 1 - i] = table[src[columns[padded - 1 - i]]];
        }
        std::uint8_t* body = dst + RADIUS;
        if (keeps_levels_)
            std::copy(src, src + width, body);
        else
            look_up_levels(src, body, width, map_);
    }

    // Zero offsets, the usual proposal for a photo whose paper was flattened, map each level to
    // itself: the rows are copied instead of looked up, a tenth of the time.
    static bool is_identity(const LevelMap& map)
    {
        for (std::size_t level = 0; level < map.size(); ++level)
            if (map[level] != level)
                return false;
        return true;
    }

    void sharpen(int band)
    {
        const RowBand rows = band_rows(band, bands_, gray_.rows);
        std::vector<std::uint8_t> ring(5 * static_cast<std::size_t>(padded_));
        std::vector<std::uint16_t> vertical(static_cast<std::size_t>(padded_));
        // Rows above the image are negative, so "nothing cached" must be a number no row takes.
        std::array<int, 5> ring_row;
        ring_row.fill(std::numeric_limits<int>::min());

        // Row y is read from the picture two rows before it is written, and kept in the ring
        // until the blur has passed it.
        auto mapped_row = [&](int y) -> const std::uint8_t* {
            if (in_place_ && y < rows.first)
                return beside(band, y - (rows.first - RADIUS));
            if (in_place_ && y >= rows.last)
                return beside(band, 2 + y - rows.last);
            const int slot = ((y % 5) + 5) % 5;
            std::uint8_t* dst = ring.data() + static_cast<std::size_t>(slot) * padded_;
            if (ring_row[static_cast<std::size_t>(slot)] != y) {
                map_row(y, dst);
                ring_row[static_cast<std::size_t>(slot)] = y;
            }
            return dst;
        };

        for (int y = rows.first; y < rows.last; ++y) {
            const std::uint8_t* r0 = mapped_row(y - 2);
            const std::uint8_t* r1 = mapped_row(y - 1);
            const std::uint8_t* r2 = mapped_row(y);
            const std::uint8_t* r3 = mapped_row(y + 1);
            const std::uint8_t* r4 = mapped_row(y + 2);
            column_sums(r0, r1, r2, r3, r4, vertical.data(), padded_);
            sharpen_row(vertical.data(), r2 + RADIUS, out_.ptr<std::uint8_t>(y), gray_.cols);
        }
    }

    const cv::Mat& gray_;
    const LevelMap& map_;
    cv::Mat& out_;
    const int padded_;
    const int bands_;
    const bool in_place_;
    const bool keeps_levels_;
    std::vector<std::uint8_t> beside_;
    std::vector<int> columns_;
};

} // namespace

cv::Mat map_and_sharpen(const cv::Mat& gray, const LevelMap& map)
{
    CV_Assert(gray.type() == CV_8UC1);
    cv::Mat out(gray.size(), CV_8UC1);
    if (!gray.empty())
        SharpenBands(gray, map, out).run();
    return out;
}

void map_and_sharpen_in_place(cv::Mat& gray, const LevelMap& map)
{
    CV_Assert(gray.type() == CV_8UC1);
    if (!gray.empty())
        SharpenBands(gray, map, gray).run();
}

cv::Mat working_image(const ToneSource& source, int brightness, int contrast)
{
    cv::Mat working
        = map_and_sharpen(source.gray, tone_map(source.histogram, brightness, contrast));
    lighten_off_sheet(working, source.sheet);
    return working;
}

cv::Mat working_image(ToneSource&& source, int brightness, int contrast)
{
    const LevelMap map = tone_map(source.histogram, brightness, contrast);
    cv::Mat gray = std::move(source.gray);
    const Sheet sheet = std::move(source.sheet);
    source = {};
    if (!holds_its_levels_alone(gray)) {
        cv::Mat working = map_and_sharpen(gray, map);
        lighten_off_sheet(working, sheet);
        return working;
    }
    map_and_sharpen_in_place(gray, map);
    lighten_off_sheet(gray, sheet);
    return gray;
}

} // namespace plumvera
