// Ragged edges smoothed in two stages: the pixels that may turn over are found in the picture as it
// is, then visited in raster order and turned over where they still qualify, each seen with the
// turns made before it.
#include "ragged_edges.h"

#include "processing/digital_topology.h"
#include "processing/row_bands.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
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

// The pixels of rows [first, last) that may turn over, found in the picture as it is: a bump or a
// notch has three of its own kind around it, so it lies where the three rows around it are not all
// of one kind.
std::vector<cv::Point> candidates_in_rows(const cv::Mat& ink, int first, int last)
{
    std::vector<cv::Point> candidates;
    const std::vector<std::uint8_t> paper_row(static_cast<std::size_t>(ink.cols), 0);
    for (int y = first; y < last; ++y) {
        const std::uint8_t* above = y > 0 ? ink.ptr<std::uint8_t>(y - 1) : paper_row.data();
        const std::uint8_t* here = ink.ptr<std::uint8_t>(y);
        const std::uint8_t* below
            = y + 1 < ink.rows ? ink.ptr<std::uint8_t>(y + 1) : paper_row.data();
        for (int x = 0; x < ink.cols; ++x) {
            // Eight pixels at a time where the three rows hold one value over ten columns.
            if (x > 0 && x + 9 <= ink.cols) {
                std::uint64_t a = 0;
                std::uint64_t b = 0;
                std::uint64_t c = 0;
                std::uint64_t d = 0;
                std::memcpy(&a, above + x - 1, 8);
                std::memcpy(&b, above + x + 1, 8);
                std::memcpy(&c, here + x - 1, 8);
                std::memcpy(&d, below + x - 1, 8);
                std::uint64_t e = 0;
                std::uint64_t f = 0;
                std::memcpy(&e, here + x + 1, 8);
                std::memcpy(&f, below + x + 1, 8);
                if (a == b && a == c && a == d && a == e && a == f
                    && (a == 0 || a == ~std::uint64_t { 0 })) {
                    x += 7;
                    continue;
                }
            }
            int inked_neighbours = 0;
            if (x > 0 && x + 1 < ink.cols) {
                inked_neighbours = (above[x - 1] != 0) + (above[x] != 0) + (above[x + 1] != 0)
                    + (here[x - 1] != 0) + (here[x + 1] != 0) + (below[x - 1] != 0)
                    + (below[x] != 0) + (below[x + 1] != 0);
            } else {
                inked_neighbours = std::popcount(ink_around(ink, { x, y }));
            }
            const bool inked = here[x] != 0;
            if ((inked ? inked_neighbours : 8 - inked_neighbours) == 3)
                candidates.emplace_back(x, y);
        }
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
