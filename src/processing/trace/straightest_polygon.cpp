#include "straightest_polygon.h"

#include "trace/lattice_chain.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace plumvera {

namespace {

long long cross(cv::Point a, cv::Point b)
{
    return static_cast<long long>(a.x) * b.y - static_cast<long long>(a.y) * b.x;
}

} // namespace

std::vector<std::size_t> LatticeStretch::vertices(
    std::size_t first, std::size_t last, const std::vector<StepHold>& holds) const
{
    const std::size_t m = last - first;
    const StretchMoments moments(points_, first, last);
    struct Best
    {
        std::size_t sides = SIZE_MAX;
        double cost = 0;
        std::size_t previous = 0;
    };
    std::vector<Best> best(m + 1);
    best[0].sides = 0;
    for (std::size_t u = 0; u < m; ++u) {
        if (best[u].sides == SIZE_MAX)
            continue;
        unsigned directions = 0;
        for (std::size_t v = u + 1; v <= m && v - u <= LONGEST_SIDE; ++v) {
            directions |= direction_bit(first + v);
            if (directions == 0xF)
                break;
            if (possible(first + u, first + v)) {
                const std::size_t sides = best[u].sides + 1;
                const double cost
                    = best[u].cost + moments.cost(u + 1, v, corner(first + u), corner(first + v));
                if (sides < best[v].sides || (sides == best[v].sides && cost < best[v].cost))
                    best[v] = { sides, cost, u };
            }
            if (corner_kept(holds[(first + v) % steps_.size()]))
                break; // no side passes a kept corner
        }
    }
    std::vector<std::size_t> chosen;
    if (best[m].sides == SIZE_MAX) {
        // Not one straight side fits (never, as single steps always do): every corner.
        for (std::size_t i = first; i <= last; ++i)
            chosen.push_back(i);
        return chosen;
    }
    for (std::size_t v = m;; v = best[v].previous) {
        chosen.push_back(first + v);
        if (v == 0)
            break;
    }
    std::reverse(chosen.begin(), chosen.end());
    return chosen;
}

unsigned LatticeStretch::direction_bit(std::size_t i) const
{
    const cv::Point d = corner(i) - corner(i + steps_.size() - 1);
    return d.x > 0 ? 1u : d.x < 0 ? 2u : d.y > 0 ? 4u : 8u;
}

bool LatticeStretch::in_picture(cv::Point p) const
{
    return p.x >= 0 && p.y >= 0 && p.x < size_.width && p.y < size_.height;
}

// Whether the side from corner u to corner v keeps every corner between within half a pixel and
// every pixel beside the steps between on its side.
bool LatticeStretch::possible(std::size_t u, std::size_t v) const
{
    const std::size_t n = steps_.size();
    const cv::Point a = corner(u);
    const cv::Point d = corner(v) - a;
    const long long across = std::abs(static_cast<long long>(d.x)) + std::abs(d.y);
    if (across == 0)
        return false;
    for (std::size_t k = u + 1; k < v; ++k)
        if (2 * std::abs(cross(d, corner(k) - a)) > across)
            return false;
    // Pixel centres in doubled coordinates, so that they are whole numbers.
    const cv::Point a2 = 2 * a;
    const cv::Point d2 = 2 * d;
    for (std::size_t k = u + 1; k <= v; ++k) {
        const EdgeStep& step = steps_[k % n];
        const cv::Point step_start = 2 * corner(k + n - 1);
        const cv::Point along = 2 * (step.end - corner(k + n - 1));
        const cv::Point ink = 2 * step.ink + cv::Point(1, 1);
        const long long ink_side = cross(along, ink - step_start) > 0 ? 1 : -1;
        const long long ink_here = cross(d2, ink - a2) * ink_side;
        if (ink_here < 0 || (ink_here == 0 && thin_.ink_pixel(step.ink)))
            return false;
        if (!in_picture(step.paper))
            continue;
        const long long paper_here = cross(d2, 2 * step.paper + cv::Point(1, 1) - a2) * ink_side;
        if (paper_here > 0 || (paper_here == 0 && thin_.paper_pixel(step.paper)))
            return false;
    }
    return true;
}

std::vector<std::size_t> fixed_corners(
    const std::vector<StepHold>& holds, const LatticeStretch& lattice)
{
    const std::size_t n = holds.size();
    std::vector<std::size_t> fixed;
    const auto first_free = std::find_if_not(holds.begin(), holds.end(), straightened);
    if (first_free == holds.end()) {
        // Straightened all round: one stretch from the first step's end back to it.
        for (std::size_t i : lattice.vertices(0, n, holds))
            if (i < n)
                fixed.push_back(i);
        return fixed;
    }
    // Stretches in order, starting after a free step so that none is cut at the start.
    const std::size_t start = static_cast<std::size_t>(first_free - holds.begin());
    for (std::size_t k = 0; k < n;) {
        if (!straightened(holds[(start + k) % n])) {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end + 1 < n && straightened(holds[(start + end + 1) % n]))
            ++end;
        // From the corner where the stretch's first step starts, a free step's end.
        for (std::size_t i : lattice.vertices(start + k - 1, start + end, holds))
            fixed.push_back(i % n);
        k = end + 1;
    }
    std::sort(fixed.begin(), fixed.end());
    fixed.erase(std::unique(fixed.begin(), fixed.end()), fixed.end());
    return fixed;
}

std::vector<cv::Point> without_straight_corners(const std::vector<cv::Point>& corners)
{
    const auto straight_through = [](cv::Point before, cv::Point middle, cv::Point after) {
        const cv::Point in = middle - before;
        const cv::Point out = after - middle;
        return static_cast<long long>(in.x) * out.y == static_cast<long long>(in.y) * out.x
            && in.dot(out) >= 0;
    };
    std::vector<cv::Point> polygon;
    for (const cv::Point& point : corners) {
        if (!polygon.empty() && polygon.back() == point)
            continue;
        while (polygon.size() >= 2
            && straight_through(polygon[polygon.size() - 2], polygon.back(), point))
            polygon.pop_back();
        polygon.push_back(point);
    }
    while (polygon.size() > 1 && polygon.back() == polygon.front())
        polygon.pop_back();
    // Where the outline closes: its last corner and its first.
    while (polygon.size() >= 3
        && straight_through(polygon[polygon.size() - 2], polygon.back(), polygon.front()))
        polygon.pop_back();
    while (polygon.size() >= 3 && straight_through(polygon.back(), polygon[0], polygon[1]))
        polygon.erase(polygon.begin());
    return polygon;
}

} // namespace plumvera
