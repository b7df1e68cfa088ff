#include "shape_outline.h"

#include "misplaced_steps.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace plumvera {

namespace {

// Around a thin part the outline lost, it keeps to the lattice for 2, 4, then up to this many
// steps each way, over at most so many rounds before it keeps to the pixel edges all round.
constexpr std::size_t LONGEST_STRAIGHTENED_REACH = 16;
constexpr std::size_t MOST_ROUNDS = 12;
// A round checks again only near what changed on outlines of this many steps or more; a shorter
// one is checked whole, which costs less than finding where.
constexpr std::size_t STEPS_CHECKED_AGAIN_IN_PART = 512;
// Where corners are fixed, the corners of the outline's free chain this many steps from them or
// nearer are found again, with the fixed corners in place.
constexpr std::size_t REPAIRED_REACH = 8;

} // namespace

ShapeOutline::ShapeOutline(const cv::Mat& ink, const InkOutline& shape, OutlineEdges edges,
    FreeChain free_chain, std::optional<std::vector<std::size_t>> misplaced_on_free_chain)
    : ink_(ink)
    , shape_(shape)
    , edges_(std::move(edges))
    , free_chain_(std::move(free_chain))
    , misplaced_on_free_chain_(std::move(misplaced_on_free_chain))
{ }

std::vector<cv::Point> ShapeOutline::smooth(const std::vector<StepHold>& holds_given)
{
    const std::size_t n = edges_.points.size();
    const ThinParts thin(ink_);
    // Each round holds more steps where the polygon before it got steps wrong.
    std::vector<StepHold> holds
        = holds_given.empty() ? std::vector<StepHold>(n, StepHold::FREE) : holds_given;
    const LatticeStretch lattice(edges_.steps, edges_.points, thin, ink_.size());
    std::vector<cv::Point> checked; // the polygon the misplaced steps are those of
    std::vector<std::size_t> misplaced_now;
    for (std::size_t round = 0; round < MOST_ROUNDS; ++round) {
        const std::size_t reach = std::min(LONGEST_STRAIGHTENED_REACH, std::size_t { 2 } << round);
        std::vector<cv::Point> polygon = polygon_through(fixed_corners(holds, lattice), holds);
        if (polygon.size() < 3) {
            misplaced_now = { 0 };
            checked.clear();
        } else {
            if (round == 0 && misplaced_on_free_chain_ && polygon == free_chain_.polygon())
                misplaced_now = *misplaced_on_free_chain_;
            else if (checked.empty() || edges_.steps.size() < STEPS_CHECKED_AGAIN_IN_PART)
                misplaced_now = misplaced(Inside(polygon), thin, steps_between(0, n));
            else
                misplaced_now = misplaced_again(checked, polygon, misplaced_now, thin);
            checked = polygon;
        }
        if (misplaced_now.empty())
            return starting_near_the_outlines_start(std::move(polygon));
        bool held_more = false;
        for (const std::size_t step : misplaced_now) {
            if (straightened(holds[step])) {
                // Straightened and still wrong: the step keeps its own corners.
                for (std::size_t j = step + n - 1; j <= step + n + 1; ++j) {
                    held_more = held_more || !corner_kept(holds[j % n]);
                    holds[j % n] = with_corner_kept(holds[j % n]);
                }
                continue;
            }
            for (std::size_t j = step + n - reach; j <= step + n + reach; ++j) {
                held_more = held_more || !straightened(holds[j % n]);
                holds[j % n] = when_straightened(holds[j % n]);
            }
        }
        if (!held_more)
            break;
    }
    return outline(ink_, shape_);
}

const StepsByEnd& ShapeOutline::steps_by_end()
{
    if (!steps_by_end_)
        steps_by_end_.emplace(edges_.steps);
    return *steps_by_end_;
}

const StepsByPlace& ShapeOutline::steps_by_place()
{
    if (!steps_by_place_)
        steps_by_place_.emplace(edges_.steps);
    return *steps_by_place_;
}

// The polygon from its corner nearest the corner where the outline's first step starts, so that
// a document lists each outline from where the contour finder began it.
std::vector<cv::Point> ShapeOutline::starting_near_the_outlines_start(
    std::vector<cv::Point> polygon) const
{
    const cv::Point start = edges_.steps.back().end;
    const auto distance = [&](cv::Point corner) {
        const cv::Point2d off(corner - start);
        return off.dot(off);
    };
    const auto first = std::min_element(polygon.begin(), polygon.end(),
        [&](cv::Point a, cv::Point b) { return distance(a) < distance(b); });
    std::rotate(polygon.begin(), first, polygon.end());
    return polygon;
}

// The polygon through the fixed corners: straight sides between the corners of one straightened
// stretch, and between stretches, or all round when none is straightened, the cheapest chain of
// lattice points near the crossings.
std::vector<cv::Point> ShapeOutline::polygon_through(
    const std::vector<std::size_t>& fixed, const std::vector<StepHold>& holds)
{
    if (fixed.empty())
        return free_chain_.polygon();
    const std::size_t n = edges_.points.size();
    std::vector<cv::Point> polygon;
    for (std::size_t k = 0; k < fixed.size(); ++k) {
        const std::size_t from = fixed[k];
        const std::size_t to = k + 1 < fixed.size() ? fixed[k + 1] : fixed[0] + n;
        const bool within_stretch
            = straightened(holds[(from + 1) % n]) && straightened(holds[to % n]);
        if (within_stretch || to - from == 1)
            polygon.push_back(edges_.steps[from].end);
        else
            append_arc(polygon, from, to);
    }
    return without_straight_corners(polygon);
}

// The corners from the fixed one at the end of step from up to the one at the end of step to:
// the free chain's corners farther than REPAIRED_REACH steps from both, and chains found between
// them and the fixed corners, so that a fixed corner costs work near it only.
void ShapeOutline::append_arc(std::vector<cv::Point>& polygon, std::size_t from, std::size_t to)
{
    const std::size_t n = edges_.points.size();
    std::vector<ChainCorner> kept;
    const std::size_t first = from + REPAIRED_REACH + 1;
    if (first + REPAIRED_REACH < to)
        kept = free_chain_.corners_within(from, first, to - REPAIRED_REACH - 1);
    const ChainCorner start { edges_.steps[from].end, from };
    const ChainCorner end { edges_.steps[to % n].end, to };
    if (kept.empty()) {
        append_chain(polygon, start, end);
        return;
    }
    append_chain(polygon, start, kept.front());
    for (std::size_t i = 0; i + 1 < kept.size(); ++i)
        polygon.push_back(kept[i].corner);
    append_chain(polygon, kept.back(), end);
}

// The chain from one corner to another, found once: the rounds of the topology and of the
// meetings ask for most of them again.
void ShapeOutline::append_chain(std::vector<cv::Point>& polygon, ChainCorner from, ChainCorner to)
{
    const std::array<long long, 6> key { static_cast<long long>(from.point),
        static_cast<long long>(to.point), from.corner.x, from.corner.y, to.corner.x, to.corner.y };
    auto found = chains_.find(key);
    if (found == chains_.end()) {
        std::vector<cv::Point> corners;
        for (const ChainCorner& corner :
            lattice_chain(edges_.points, from.point, to.point, from.corner, to.corner, ink_.size()))
            corners.push_back(corner.corner);
        found = chains_.emplace(key, std::move(corners)).first;
    }
    polygon.insert(polygon.end(), found->second.begin(), found->second.end());
}

std::vector<std::size_t> ShapeOutline::misplaced(
    const Inside& inside, const ThinParts& thin, const std::vector<std::size_t>& which) const
{
    return misplaced_steps(edges_.steps, shape_.hole, ink_.size(), inside, thin, which);
}

// The steps the polygon gets wrong, given those the polygon checked before it got wrong: found
// again only near the sides the two do not share. Elsewhere every pixel lies as it did, as the
// sides they do not share make closed loops, and a pixel outside a loop's box lies inside both
// polygons or neither.
std::vector<std::size_t> ShapeOutline::misplaced_again(const std::vector<cv::Point>& before,
    const std::vector<cv::Point>& polygon, const std::vector<std::size_t>& misplaced_before,
    const ThinParts& thin)
{
    const std::vector<std::size_t> near = steps_by_place().within(changed_boxes(before, polygon));
    std::vector<std::size_t> found_before;
    std::set_difference(misplaced_before.begin(), misplaced_before.end(), near.begin(), near.end(),
        std::back_inserter(found_before));
    const std::vector<std::size_t> found = misplaced(Inside(polygon), thin, near);
    found_before.insert(found_before.end(), found.begin(), found.end());
    std::sort(found_before.begin(), found_before.end());
    return found_before;
}

} // namespace plumvera
