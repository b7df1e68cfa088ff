#include "processing/polygon_checks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace plumvera {

namespace {

// A pixel centre this close to a crossing lies on the edge.
constexpr double SAME = 1e-9;

} // namespace

Inside::Inside(const std::vector<cv::Point>& polygon)
{
    int left = polygon.front().x;
    int right = left;
    top_ = bottom_ = polygon.front().y;
    for (const cv::Point& point : polygon) {
        left = std::min(left, point.x);
        right = std::max(right, point.x);
        top_ = std::min(top_, point.y);
        bottom_ = std::max(bottom_, point.y);
    }
    left_ = left;
    width_ = right - left;
    // Where the edges cross each row's centre line y + 0.5.
    std::vector<std::vector<double>> crossings(static_cast<std::size_t>(bottom_ - top_));
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const cv::Point a = polygon[i];
        const cv::Point b = polygon[(i + 1) % polygon.size()];
        if (a.y == b.y)
            continue;
        for (int y = std::min(a.y, b.y); y < std::max(a.y, b.y); ++y)
            crossings[static_cast<std::size_t>(y - top_)].push_back(
                a.x + (y + 0.5 - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    // The bounding box's pixels, each row filled once from its sorted crossings: inside between
    // the first and second, the third and fourth..., on the edge where a crossing meets a centre.
    sides_.assign(static_cast<std::size_t>(width_) * crossings.size(), OUTSIDE);
    for (std::size_t row = 0; row < crossings.size(); ++row) {
        std::vector<double>& across = crossings[row];
        std::sort(across.begin(), across.end());
        Side* sides = sides_.data() + row * static_cast<std::size_t>(width_);
        for (std::size_t i = 0; i + 1 < across.size(); i += 2) {
            const int first
                = std::max(0, static_cast<int>(std::floor(across[i] - 0.5 + SAME)) + 1 - left_);
            const int last = std::min(
                width_ - 1, static_cast<int>(std::ceil(across[i + 1] - 0.5 - SAME)) - 1 - left_);
            if (first <= last)
                std::fill(sides + first, sides + last + 1, INSIDE);
        }
        for (const double crossing : across) {
            const int x = static_cast<int>(std::lround(crossing - 0.5));
            if (std::abs(x + 0.5 - crossing) <= SAME && x >= left_ && x < left_ + width_)
                sides[x - left_] = ON_EDGE;
        }
    }
}

Inside::Side Inside::operator()(cv::Point pixel) const
{
    if (pixel.y < top_ || pixel.y >= bottom_ || pixel.x < left_ || pixel.x >= left_ + width_)
        return OUTSIDE;
    return sides_[static_cast<std::size_t>(pixel.y - top_) * static_cast<std::size_t>(width_)
        + static_cast<std::size_t>(pixel.x - left_)];
}

namespace {

long long orientation(cv::Point a, cv::Point b, cv::Point c)
{
    const long long value = static_cast<long long>(b.x - a.x) * (c.y - a.y)
        - static_cast<long long>(b.y - a.y) * (c.x - a.x);
    return (value > 0) - (value < 0);
}

bool on_segment(cv::Point a, cv::Point b, cv::Point p)
{
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y
        && p.y <= std::max(a.y, b.y);
}

// True when two segments have any point in common.
bool meet(cv::Point a, cv::Point b, cv::Point c, cv::Point d)
{
    const long long o1 = orientation(a, b, c);
    const long long o2 = orientation(a, b, d);
    const long long o3 = orientation(c, d, a);
    const long long o4 = orientation(c, d, b);
    if (o1 != o2 && o3 != o4)
        return true;
    return (o1 == 0 && on_segment(a, b, c)) || (o2 == 0 && on_segment(a, b, d))
        || (o3 == 0 && on_segment(c, d, a)) || (o4 == 0 && on_segment(c, d, b));
}

struct Segment
{
    cv::Point a;
    cv::Point b;
    std::size_t polygon;
    std::size_t index;
};

// Neighbouring segments of one polygon share a corner; they meet wrongly only when they fold
// back over each other.
bool folds_back(const Segment& s, const Segment& t)
{
    const cv::Point shared = s.b == t.a ? s.b : s.a;
    const cv::Point from_s = s.a == shared ? s.b : s.a;
    const cv::Point from_t = t.a == shared ? t.b : t.a;
    return orientation(shared, from_s, from_t) == 0 && (from_s - shared).dot(from_t - shared) > 0;
}

} // namespace

std::vector<bool> crossing_polygons(
    const std::vector<std::vector<cv::Point>>& polygons, cv::Size size)
{
    constexpr int CELL = 16;
    const int columns = size.width / CELL + 2;
    const int rows = size.height / CELL + 2;
    std::vector<Segment> segments;
    for (std::size_t p = 0; p < polygons.size(); ++p)
        for (std::size_t i = 0; i < polygons[p].size(); ++i)
            segments.push_back({ polygons[p][i], polygons[p][(i + 1) % polygons[p].size()], p, i });
    std::vector<std::vector<std::size_t>> cells(static_cast<std::size_t>(columns) * rows);
    const auto cell_of
        = [&](int coordinate, int count) { return std::clamp(coordinate / CELL, 0, count - 1); };
    for (std::size_t s = 0; s < segments.size(); ++s) {
        const Segment& segment = segments[s];
        for (int y = cell_of(std::min(segment.a.y, segment.b.y), rows);
             y <= cell_of(std::max(segment.a.y, segment.b.y), rows); ++y)
            for (int x = cell_of(std::min(segment.a.x, segment.b.x), columns);
                 x <= cell_of(std::max(segment.a.x, segment.b.x), columns); ++x)
                cells[static_cast<std::size_t>(y) * columns + x].push_back(s);
    }
    std::vector<bool> crossing(polygons.size(), false);
    for (const auto& cell : cells)
        for (std::size_t i = 0; i < cell.size(); ++i)
            for (std::size_t j = i + 1; j < cell.size(); ++j) {
                const Segment& s = segments[cell[i]];
                const Segment& t = segments[cell[j]];
                const std::size_t corners = polygons[s.polygon].size();
                const bool neighbours = s.polygon == t.polygon
                    && ((s.index + 1) % corners == t.index || (t.index + 1) % corners == s.index);
                if (neighbours ? folds_back(s, t) : meet(s.a, s.b, t.a, t.b))
                    crossing[s.polygon] = crossing[t.polygon] = true;
            }
    return crossing;
}

} // namespace plumvera
