#include "trace/digital_topology.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace plumvera {

namespace {

// Whether turning a pixel from ink to paper or back leaves every shape and hole as it was, for
// each pattern of ink among its neighbours (bit i for AROUND[i]): the ink around it is one piece
// (diagonal neighbours joined), and so is the paper touching its sides (joined only side by side).
std::array<bool, 256> simple_pixels()
{
    std::array<bool, 256> simple {};
    for (unsigned pattern = 0; pattern < 256; ++pattern) {
        const auto ink = [&](std::size_t i) { return ((pattern >> i) & 1u) != 0; };
        // Pieces of one kind among the neighbours; start_on_side counts only the pieces that
        // reach a neighbour beside the pixel rather than at a corner.
        const auto pieces = [&](bool of_ink, bool diagonal_joins, bool start_on_side) {
            std::array<bool, 8> seen {};
            int count = 0;
            for (std::size_t first = 0; first < 8; ++first) {
                if (seen[first] || ink(first) != of_ink)
                    continue;
                bool on_side = false;
                std::vector<std::size_t> pending { first };
                seen[first] = true;
                while (!pending.empty()) {
                    const std::size_t i = pending.back();
                    pending.pop_back();
                    on_side = on_side || AROUND[i].x == 0 || AROUND[i].y == 0;
                    for (std::size_t j = 0; j < 8; ++j) {
                        const cv::Point d = AROUND[i] - AROUND[j];
                        const int apart = std::abs(d.x) + std::abs(d.y);
                        const bool joined = apart == 1
                            || (diagonal_joins && std::abs(d.x) == 1 && std::abs(d.y) == 1);
                        if (!seen[j] && ink(j) == of_ink && joined) {
                            seen[j] = true;
                            pending.push_back(j);
                        }
                    }
                }
                count += !start_on_side || on_side;
            }
            return count;
        };
        simple[pattern] = pieces(true, true, false) == 1 && pieces(false, false, true) == 1;
    }
    return simple;
}

} // namespace

bool simple_turn(unsigned pattern, bool pieces_join_diagonally)
{
    static const std::array<bool, 256> SIMPLE = simple_pixels();
    return SIMPLE[pieces_join_diagonally ? pattern : ~pattern & 0xFFu];
}

bool ThinParts::ink_pixel(cv::Point p) const
{
    if (!simple(p) || in_thin_stroke(p))
        return true;
    for (const cv::Point d :
        { cv::Point(1, 1), cv::Point(1, -1), cv::Point(-1, 1), cv::Point(-1, -1) })
        if (is_ink(p + d) && !is_ink(p + cv::Point(d.x, 0)) && !is_ink(p + cv::Point(0, d.y)))
            return true;
    return false;
}

bool ThinParts::paper_pixel(cv::Point p) const
{
    if (!in_picture(p))
        return false;
    if (!simple(p) || in_narrow_gap(p))
        return true;
    for (const cv::Point side :
        { cv::Point(1, 0), cv::Point(-1, 0), cv::Point(0, 1), cv::Point(0, -1) })
        if (is_ink(p + side) && in_thin_stroke(p + side))
            return true;
    return false;
}

unsigned ink_around(const cv::Mat& ink, cv::Point p)
{
    unsigned pattern = 0;
    for (std::size_t i = 0; i < AROUND.size(); ++i) {
        const cv::Point q = p + AROUND[i];
        if (q.x >= 0 && q.y >= 0 && q.x < ink.cols && q.y < ink.rows
            && ink.at<std::uint8_t>(q) != 0)
            pattern |= 1u << i;
    }
    return pattern;
}

bool ThinParts::in_picture(cv::Point p) const
{
    return p.x >= 0 && p.y >= 0 && p.x < ink_.cols && p.y < ink_.rows;
}

bool ThinParts::is_ink(cv::Point p) const
{
    return in_picture(p) && ink_.at<std::uint8_t>(p) != 0;
}

bool ThinParts::simple(cv::Point p) const
{
    return simple_turn(ink_around(ink_, p), true);
}

// The pixel's run of ink across or down is at most THIN_STROKE long.
bool ThinParts::in_thin_stroke(cv::Point p) const
{
    for (const cv::Point along : { cv::Point(1, 0), cv::Point(0, 1) }) {
        int run = 1;
        for (cv::Point q = p + along; run <= THIN_STROKE && is_ink(q); q += along)
            ++run;
        for (cv::Point q = p - along; run <= THIN_STROKE && is_ink(q); q -= along)
            ++run;
        if (run <= THIN_STROKE)
            return true;
    }
    return false;
}

// The paper pixel's run across or down is at most two long and ends on ink inside the picture at
// both ends.
bool ThinParts::in_narrow_gap(cv::Point p) const
{
    for (const cv::Point along : { cv::Point(1, 0), cv::Point(0, 1) }) {
        const bool ends_before = is_ink(p - along);
        const bool ends_after = is_ink(p + along);
        if ((ends_before && ends_after) || (ends_before && is_ink(p + 2 * along))
            || (ends_after && is_ink(p - 2 * along)))
            return true;
    }
    return false;
}

} // namespace plumvera
