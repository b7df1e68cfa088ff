#include "tone/sharpening.h"

#include "core/row_bands.h"
#include "tone/level_lookup.h"
#include "wide_vectors.h"

#include <array>
#include <limits>
#include <vector>

namespace plumvera {

namespace {

constexpr int RADIUS = 2;

} // namespace

// unsharp_level over one row, written in 16-bit lanes so the compiler can vectorise it: the
// weighted sums fit in 16 bits (at most 65280) and the division by 5 is a multiply by
// 13108 / 65536, exact for every numerator up to 1022.
PLUMVERA_WIDE_VECTORS void sharpen_row(
    const std::uint16_t* vertical, const std::uint8_t* centre, std::uint8_t* dst, int width)
{
    for (int x = 0; x < width; ++x) {
        const std::uint16_t sum = static_cast<std::uint16_t>(vertical[x] + vertical[x + 4]
            + 4 * (vertical[x + 1] + vertical[x + 3]) + 6 * vertical[x + 2]);
        const std::int16_t blurred
            = static_cast<std::int16_t>(static_cast<std::uint16_t>(sum + 128) >> 8);
        const std::int16_t level = centre[x];
        const std::int16_t d = static_cast<std::int16_t>(level - blurred);
        const std::uint16_t magnitude = static_cast<std::uint16_t>(d < 0 ? -d : d);
        const std::uint16_t step
            = static_cast<std::uint16_t>((std::uint32_t(4 * magnitude + 2) * 13108u) >> 16);
        std::int16_t sharpened = static_cast<std::int16_t>(d < 0 ? level - step : level + step);
        sharpened
            = sharpened < 0 ? std::int16_t(0) : (sharpened > 255 ? std::int16_t(255) : sharpened);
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

} // namespace plumvera
