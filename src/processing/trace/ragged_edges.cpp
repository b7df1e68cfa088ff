// Ragged edges smoothed in two stages: the pixels that may turn over are found in the picture as it
// is, then visited in raster order and turned over where they still qualify, each seen with the
// turns made before it.
#include "trace/ragged_edges.h"

#include "core/row_bands.h"
#include "trace/digital_topology.h"

#include "trace/mask_rows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace plumvera {

namespace {

// Where a pixel sits on a flat edge of its own kind's region as a bump or a notch does: its own
// kind among its neighbours is exactly three side by side on one side of it, with a side neighbour
// in the middle (below it, say, and the two below at the corners). Gives that side neighbour's
// direction, or none. The pixels of a line, the end of a stroke, the corner of a block and pixels
// joined to others only at a corner have their own kind otherwise placed.
std::optional<cv::Point> flat_edge_below(unsigned own_kind)
{
    // The three bits below the pixel, SE S SW in turn around it, turned to each side.
    constexpr unsigned BELOW = 0b0000'1110u;
    for (int turn = 0; turn < 8; turn += 2) {
        const unsigned turned = ((BELOW << turn) | (BELOW >> (8 - turn))) & 0xFFu;
        if (own_kind == turned)
            return AROUND[static_cast<std::size_t>(2 + turn) % AROUND.size()];
    }
    return std::nullopt;
}

// How many of eight bits are set, bit by bit across the word, as the bits of a number: ones,
// twos, fours and eights, added in full adders.
struct BitCounts
{
    std::uint64_t ones = 0;
    std::uint64_t twos = 0;
    std::uint64_t fours = 0;
    std::uint64_t eights = 0;
};

BitCounts count_bits(const std::array<std::uint64_t, 8>& bits)
{
    const auto add = [](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
        return std::pair { a ^ b ^ c, (a & b) | (c & (a ^ b)) };
    };
    const auto [sum1, carry1] = add(bits[0], bits[1], bits[2]);
    const auto [sum2, carry2] = add(bits[3], bits[4], bits[5]);
    const auto [sum3, carry3] = add(bits[6], bits[7], 0);
    const auto [ones, carry4] = add(sum1, sum2, sum3);
    const auto [twos_sum, fours1] = add(carry1, carry2, carry3);
    const auto [twos, fours2] = add(twos_sum, carry4, 0);
    return { ones, twos, fours1 ^ fours2, fours1 & fours2 };
}

// The pixels of rows [first, last) that may turn over, found in the picture as it is: a bump or a
// notch has exactly three of its own kind around it (an ink pixel three inked neighbours, a paper
// pixel five), told for 64 pixels at a time from the rows as bits.
std::vector<cv::Point> candidates_in_rows(const cv::Mat& ink, int first, int last)
{
    std::vector<cv::Point> candidates;
    const std::size_t words = words_for(ink.cols);
    std::vector<std::uint64_t> above(words, 0);
    std::vector<std::uint64_t> here(words, 0);
    std::vector<std::uint64_t> below(words, 0);
    const auto load = [&](int y, std::vector<std::uint64_t>& bits) {
        if (y >= 0 && y < ink.rows)
            row_bits(ink.ptr<std::uint8_t>(y), ink.cols, bits);
        else
            std::fill(bits.begin(), bits.end(), 0);
    };
    load(first - 1, above);
    load(first, here);
    // Bits 1 to cols are the row's pixels.
    const std::size_t last_bit = static_cast<std::size_t>(ink.cols);
    for (int y = first; y < last; ++y) {
        load(y + 1, below);
        for (std::size_t w = 0; w * 64 <= last_bit; ++w) {
            const BitCounts inked = count_bits({ left_neighbours(above, w), above[w],
                right_neighbours(above, w), left_neighbours(here, w), right_neighbours(here, w),
                left_neighbours(below, w), below[w], right_neighbours(below, w) });
            const std::uint64_t three = inked.ones & inked.twos & ~inked.fours & ~inked.eights;
            const std::uint64_t five = inked.ones & ~inked.twos & inked.fours & ~inked.eights;
            std::uint64_t found = (here[w] & three) | (~here[w] & five);
            if (w == 0)
                found &= ~std::uint64_t { 1 };
            if (last_bit - w * 64 < 63)
                found &= (std::uint64_t { 2 } << (last_bit - w * 64)) - 1;
            for (; found != 0; found &= found - 1) {
                const auto bit = w * 64 + static_cast<std::size_t>(std::countr_zero(found));
                candidates.emplace_back(static_cast<int>(bit) - 1, y);
            }
        }
        std::swap(above, here);
        std::swap(here, below);
    }
    return candidates;
}

} // namespace

void smooth_ragged_edges(cv::Mat& ink)
{
    CV_Assert(ink.type() == CV_8UC1);
    const auto inked_at = [&](cv::Point p) {
        return p.x >= 0 && p.y >= 0 && p.x < ink.cols && p.y < ink.rows
            && ink.at<std::uint8_t>(p) != 0;
    };
    // The search only reads the picture: its bands of rows are searched side by side, then
    // visited in order, which keeps the candidates in raster order.
    const int bands = row_bands(ink.rows);
    std::vector<std::vector<cv::Point>> found_in_band(static_cast<std::size_t>(bands));
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        for (int band = range.start; band < range.end; ++band) {
            const RowBand rows = band_rows(band, bands, ink.rows);
            found_in_band[static_cast<std::size_t>(band)]
                = candidates_in_rows(ink, rows.first, rows.last);
        }
    });
    // Each turned over where it still sits on a flat edge, seen with the turns made before it.
    for (const std::vector<cv::Point>& candidates : found_in_band)
        for (const cv::Point& pixel : candidates) {
            const unsigned pattern = ink_around(ink, pixel);
            const bool inked = ink.at<std::uint8_t>(pixel) != 0;
            const unsigned own_kind = inked ? pattern : ~pattern & 0xFFu;
            const std::optional<cv::Point> below = flat_edge_below(own_kind);
            // The region it sticks out of is two pixels deep at least: a bump on a hairline is a
            // letter's detail, not a ragged edge.
            if (below && inked_at(pixel + 2 * *below) == inked && simple_turn(pattern, true))
                ink.at<std::uint8_t>(pixel) = inked ? 0 : 255;
        }
}

} // namespace plumvera
