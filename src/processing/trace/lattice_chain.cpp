// The best chain of lattice corners through a stretch of crossings, found as the shortest path
// over the stretch's candidate corners: a side may run from a candidate of one point to one of a
// later point while it keeps within the tolerance of every point between, which a narrowing cone
// of directions from its first corner tells as the side grows, one point at a time.
#include "trace/lattice_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace plumvera {
namespace {

// Each side costs as much as points this many square pixels off it in all: a corner is spent
// where it brings the outline nearer the ink's edge by that much, not on the pixels' noise.
constexpr double SIDE_COST = 0.5;
// Where a chain's corners may stand: at every stride-th point, each of them with the lattice
// points within reach of it (in pixels), or the nearest one when none is, and each only where the
// neighbouring such point lies no nearer it. A chain is first found with corners at every second
// point, from the points they pass, which halves the work for much the same chain; where one of
// its sides strays from a point it passed by, it is found again with every point.
struct Fineness
{
    std::size_t stride;
    double reach;
};
constexpr Fineness COARSE { 2, 0.7 };
constexpr Fineness FINE { 1, 0.6 };
// How far a side may pass from the points it stands for, in pixels, and what is tried when no
// chain keeps that close (as where a fixed corner lies off the points).
constexpr double TOLERANCE = 0.5;
constexpr double WIDER_TOLERANCE = 1.0;
constexpr double ANY_DISTANCE = std::numeric_limits<double>::infinity();
// A side from a corner is not grown further once the chains through it cost this much more, at
// the point it reaches, than the cheapest chain there: two sides' worth.
constexpr double FUTILE_MARGIN = 2 * SIDE_COST;

double cross(cv::Point2d a, cv::Point2d b)
{
    return a.x * b.y - a.y * b.x;
}

// The directions from a corner in which a side passes within a distance of each of a run of
// points: any at first, then an arc of less than a half turn from low round to high.
class DirectionCone
{
public:
    DirectionCone(cv::Point2d apex, double reach)
        : apex_(apex)
        , reach_(reach)
    { }

    // Narrows the cone to the directions that pass within reach of the point; false when none is
    // left.
    bool narrow(cv::Point2d point)
    {
        const cv::Point2d d = point - apex_;
        const double squared = d.dot(d);
        const double reach_squared = reach_ * reach_;
        if (squared <= reach_squared)
            return true;
        // Where both bounds pass near enough the point already, so does every direction between.
        if (narrowed_ && passes_near(low_, d, reach_squared)
            && passes_near(high_, d, reach_squared))
            return true;
        // The two tangents from the apex to the circle of that radius round the point, as
        // directions scaled by the point's distance, which the comparisons do not mind.
        const double along = std::sqrt(squared - reach_squared);
        const cv::Point2d low(along * d.x + reach_ * d.y, along * d.y - reach_ * d.x);
        const cv::Point2d high(along * d.x - reach_ * d.y, along * d.y + reach_ * d.x);
        if (!narrowed_) {
            narrowed_ = true;
            low_ = low;
            high_ = high;
            return true;
        }
        // Two arcs of less than a half turn meet in one arc or not at all: it starts at the start
        // that lies in the other arc, and ends likewise.
        const bool low_within = holds(low);
        const bool high_within = holds(high);
        const bool old_low_within = between(low_, low, high);
        const bool old_high_within = between(high_, low, high);
        if (!(low_within || old_low_within) || !(high_within || old_high_within))
            return false;
        if (low_within)
            low_ = low;
        if (high_within)
            high_ = high;
        return cross(low_, high_) >= 0;
    }

    bool holds(cv::Point2d direction) const
    {
        return !narrowed_ || between(direction, low_, high_);
    }

private:
    static bool passes_near(cv::Point2d direction, cv::Point2d offset, double reach_squared)
    {
        const double off = cross(direction, offset);
        return direction.dot(offset) > 0 && off * off <= reach_squared * direction.dot(direction);
    }

    static bool between(cv::Point2d direction, cv::Point2d low, cv::Point2d high)
    {
        return cross(low, direction) >= 0 && cross(direction, high) >= 0;
    }

    cv::Point2d apex_;
    double reach_;
    bool narrowed_ = false;
    cv::Point2d low_;
    cv::Point2d high_;
};

// The candidate corners of every point of a stretch, in one list: position k's are
// corners[first_of[k]] up to corners[first_of[k + 1]].
struct Candidates
{
    std::vector<cv::Point> corners;
    std::vector<std::size_t> first_of;
};

Candidates candidates_of(const std::vector<cv::Point2d>& stretch, cv::Point from, cv::Point to,
    cv::Size size, Fineness fineness)
{
    const std::size_t m = stretch.size() - 1;
    Candidates candidates;
    candidates.first_of.reserve(m + 2);
    candidates.corners.reserve(2 * m + 2);
    const auto in_picture = [&](int x, int y) {
        return cv::Point(std::clamp(x, 0, size.width), std::clamp(y, 0, size.height));
    };
    for (std::size_t k = 0; k <= m; ++k) {
        candidates.first_of.push_back(candidates.corners.size());
        if (k == 0 || k == m) {
            candidates.corners.push_back(k == 0 ? from : to);
            continue;
        }
        if (k % fineness.stride != 0)
            continue;
        const cv::Point2d p = stretch[k];
        const cv::Point nearest = nearest_lattice_point(p, size);
        const auto nearer_elsewhere = [&](cv::Point corner) {
            const cv::Point2d c(corner);
            const double own = (c - p).dot(c - p);
            for (const std::size_t other : { k - fineness.stride, k + fineness.stride })
                if (other > 0 && other < m && (c - stretch[other]).dot(c - stretch[other]) < own)
                    return true;
            return false;
        };
        const std::size_t here = candidates.corners.size();
        const double reach = fineness.reach;
        for (int y = static_cast<int>(std::ceil(p.y - reach));
             y <= static_cast<int>(std::floor(p.y + reach)); ++y)
            for (int x = static_cast<int>(std::ceil(p.x - reach));
                 x <= static_cast<int>(std::floor(p.x + reach)); ++x) {
                const cv::Point corner = in_picture(x, y);
                if (corner == cv::Point(x, y) && std::hypot(x - p.x, y - p.y) <= reach
                    && !nearer_elsewhere(corner))
                    candidates.corners.push_back(corner);
            }
        if (candidates.corners.size() == here && !nearer_elsewhere(nearest))
            candidates.corners.push_back(nearest);
    }
    candidates.first_of.push_back(candidates.corners.size());
    return candidates;
}

// The cheapest chain through the stretch's points within the tolerance of the points its sides
// pass at the candidates' stride: its first corner and the corners after it, not its last, each
// with its position in the stretch; empty when none keeps within the tolerance.
std::vector<ChainCorner> cheapest_chain(const std::vector<cv::Point2d>& stretch,
    const Candidates& candidates, std::size_t stride, double tolerance)
{
    const std::size_t m = stretch.size() - 1;
    const StretchMoments moments(stretch, 0, m);
    const double tolerance_squared = tolerance * tolerance;
    constexpr std::uint32_t NONE = std::numeric_limits<std::uint32_t>::max();
    constexpr double UNREACHED = std::numeric_limits<double>::infinity();
    const std::size_t count = candidates.corners.size();
    std::vector<double> cost(count, UNREACHED);
    std::vector<std::uint32_t> previous(count, NONE);
    std::vector<double> cheapest_at(m + 1, UNREACHED);
    cost[0] = 0;
    cheapest_at[0] = 0;
    for (std::size_t k = 0; k < m; ++k)
        for (std::size_t c = candidates.first_of[k]; c < candidates.first_of[k + 1]; ++c) {
            if (cost[c] == UNREACHED)
                continue;
            const cv::Point a = candidates.corners[c];
            const cv::Point2d apex(a);
            const cv::Point2d own = stretch[k] - apex;
            const double spent = cost[c] + SIDE_COST;
            // The cone holds the points strictly between a side's corners; the corners' own
            // points, which may lie behind them, are measured from the side's line.
            DirectionCone cone(apex, tolerance);
            for (std::size_t l = std::min(m, k + stride); l - k <= LONGEST_SIDE;
                 l = std::min(m, l + stride)) {
                const cv::Point2d p = stretch[l] - apex;
                bool feasible = false;
                bool worth_growing = false;
                std::optional<StretchMoments::Spread> spread;
                for (std::size_t d = candidates.first_of[l]; d < candidates.first_of[l + 1]; ++d) {
                    const cv::Point2d along(candidates.corners[d] - a);
                    if (!cone.holds(along))
                        continue;
                    const double length_squared = along.dot(along);
                    const double reach_squared = tolerance_squared * length_squared;
                    const double off_end = cross(along, p);
                    const double off_start = cross(along, own);
                    if (reach_squared == 0 || off_end * off_end > reach_squared
                        || off_start * off_start > reach_squared)
                        continue;
                    feasible = true;
                    if (!spread)
                        spread = moments.spread(k, l, a);
                    // Compared times the side's squared length, so that most need no division.
                    const double scaled = spread->scaled_cost(along);
                    if (scaled < (cost[d] - spent) * length_squared) {
                        cost[d] = spent + scaled / length_squared;
                        previous[d] = static_cast<std::uint32_t>(c);
                        cheapest_at[l] = std::min(cheapest_at[l], cost[d]);
                        worth_growing = true;
                    } else if (scaled
                        <= (cheapest_at[l] + FUTILE_MARGIN - spent) * length_squared) {
                        worth_growing = true;
                    }
                }
                // A chain that reached this point for much less will do as well onward: longer
                // sides from this corner are not worth trying.
                if (l == m || !cone.narrow(stretch[l]) || (feasible && !worth_growing))
                    break;
            }
        }
    std::vector<ChainCorner> chain;
    if (previous[count - 1] == NONE)
        return chain;
    for (std::uint32_t c = previous[count - 1]; c != NONE; c = previous[c]) {
        const auto after = std::upper_bound(
            candidates.first_of.begin(), candidates.first_of.end(), std::size_t { c });
        const auto position = static_cast<std::size_t>(after - candidates.first_of.begin()) - 1;
        chain.push_back({ candidates.corners[c], position });
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// Whether the side from one corner to the next passes within the tolerance of every point
// between them.
bool keeps_within(const std::vector<cv::Point2d>& stretch, const ChainCorner& from,
    const ChainCorner& to, double tolerance)
{
    const cv::Point2d along(to.corner - from.corner);
    const double reach_squared = tolerance * tolerance * along.dot(along);
    for (std::size_t i = from.point; i <= to.point; ++i) {
        const double off = cross(along, stretch[i] - cv::Point2d(from.corner));
        if (off * off > reach_squared)
            return false;
    }
    return true;
}

// The cheapest chain within the tolerance (as cheapest_chain gives it): found with corners at
// COARSE points, then each side that strays from a point it passed by found again between its
// corners with every point.
std::vector<ChainCorner> chain_within(const std::vector<cv::Point2d>& stretch, cv::Point from,
    cv::Point to, cv::Size size, double tolerance)
{
    const std::size_t m = stretch.size() - 1;
    std::vector<ChainCorner> coarse = cheapest_chain(
        stretch, candidates_of(stretch, from, to, size, COARSE), COARSE.stride, tolerance);
    if (coarse.empty())
        return coarse;
    coarse.push_back({ to, m });
    std::vector<ChainCorner> chain;
    for (std::size_t k = 0; k + 1 < coarse.size(); ++k) {
        const ChainCorner& a = coarse[k];
        const ChainCorner& b = coarse[k + 1];
        if (keeps_within(stretch, a, b, tolerance)) {
            chain.push_back(a);
            continue;
        }
        const std::vector<cv::Point2d> between(
            stretch.begin() + static_cast<std::ptrdiff_t>(a.point),
            stretch.begin() + static_cast<std::ptrdiff_t>(b.point) + 1);
        const std::vector<ChainCorner> fine = cheapest_chain(between,
            candidates_of(between, a.corner, b.corner, size, FINE), FINE.stride, tolerance);
        if (fine.empty())
            return fine;
        for (const ChainCorner& corner : fine)
            chain.push_back({ corner.corner, corner.point + a.point });
    }
    return chain;
}

} // namespace

StretchMoments::StretchMoments(
    const std::vector<cv::Point2d>& points, std::size_t first, std::size_t last)
{
    const std::size_t n = points.size();
    // Measured from the stretch's first point, so that the sums stay small on a large picture.
    origin_ = points[first % n];
    sums_.resize(last - first + 2);
    for (std::size_t i = first; i <= last; ++i) {
        const cv::Point2d p = points[i % n] - origin_;
        Sums next = sums_[i - first];
        next.x += p.x;
        next.y += p.y;
        next.xx += p.x * p.x;
        next.yy += p.y * p.y;
        next.xy += p.x * p.y;
        next.count += 1;
        sums_[i - first + 1] = next;
    }
}

std::vector<ChainCorner> lattice_chain(const std::vector<cv::Point2d>& points, std::size_t first,
    std::size_t last, cv::Point from, cv::Point to, cv::Size size)
{
    const std::size_t n = points.size();
    std::vector<cv::Point2d> stretch;
    stretch.reserve(last - first + 1);
    for (std::size_t i = first; i <= last; ++i)
        stretch.push_back(points[i % n]);
    for (const double tolerance : { TOLERANCE, WIDER_TOLERANCE, ANY_DISTANCE }) {
        std::vector<ChainCorner> chain = chain_within(stretch, from, to, size, tolerance);
        if (!chain.empty()) {
            for (ChainCorner& corner : chain)
                corner.point += first;
            return chain;
        }
    }
    return { { from, first } };
}

} // namespace plumvera
