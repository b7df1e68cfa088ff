#include "trace/polygon_checks.h"

#include <opencv2/imgproc.hpp>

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
    top_ = bottom_ = polygon.front().y;
    for (const cv::Point& point : polygon) {
        top_ = std::min(top_, point.y);
        bottom_ = std::max(bottom_, point.y);
    }
    // Where the edges cross each row's centre line y + 0.5, sorted along each row: as many as
    // the outline is long, whatever the area it encloses.
    const std::size_t rows = static_cast<std::size_t>(bottom_ - top_);
    first_.assign(rows + 1, 0);
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const cv::Point a = polygon[i];
        const cv::Point b = polygon[(i + 1) % polygon.size()];
        for (int y = std::min(a.y, b.y); y < std::max(a.y, b.y); ++y)
            ++first_[static_cast<std::size_t>(y - top_) + 1];
    }
    for (std::size_t row = 0; row < rows; ++row)
        first_[row + 1] += first_[row];
    crossings_.resize(first_[rows]);
    std::vector<std::size_t> filled(first_.begin(), first_.end() - 1);
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const cv::Point a = polygon[i];
        const cv::Point b = polygon[(i + 1) % polygon.size()];
        if (a.y == b.y)
            continue;
        for (int y = std::min(a.y, b.y); y < std::max(a.y, b.y); ++y)
            crossings_[filled[static_cast<std::size_t>(y - top_)]++]
                = a.x + (y + 0.5 - a.y) * (b.x - a.x) / (b.y - a.y);
    }
    for (std::size_t row = 0; row < rows; ++row)
        std::sort(crossings_.begin() + static_cast<std::ptrdiff_t>(first_[row]),
            crossings_.begin() + static_cast<std::ptrdiff_t>(first_[row + 1]));
}

Inside::Side Inside::operator()(cv::Point pixel) const
{
    if (pixel.y < top_ || pixel.y >= bottom_)
        return OUTSIDE;
    const auto row = static_cast<std::size_t>(pixel.y - top_);
    const auto begin = crossings_.begin() + static_cast<std::ptrdiff_t>(first_[row]);
    const auto end = crossings_.begin() + static_cast<std::ptrdiff_t>(first_[row + 1]);
    const double centre = pixel.x + 0.5;
    // Inside between the first and second crossing, the third and fourth...; on the edge where a
    // crossing meets the centre.
    const auto after = std::lower_bound(begin, end, centre - SAME);
    if (after != end && *after <= centre + SAME)
        return ON_EDGE;
    return (after - begin) % 2 == 1 ? INSIDE : OUTSIDE;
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

namespace {

// The grid's cells are as small as keeps about one cell for every few segments, between these
// sides in pixels: many segments crowded together, as on a page of noise, are then compared
// only with their near neighbours, and a signature's few long outlines need no fine grid.
constexpr int SMALLEST_CELL = 4;
constexpr int LARGEST_CELL = 16;
constexpr double SEGMENTS_PER_CELL = 4;

int cell_side(cv::Size size, std::size_t segments)
{
    const double area = static_cast<double>(size.width) * size.height;
    const double side = std::sqrt(area * SEGMENTS_PER_CELL / std::max<double>(1, segments));
    return std::clamp(static_cast<int>(side), SMALLEST_CELL, LARGEST_CELL);
}

// The grid cells a segment passes through: in each column of cells it spans, the rows between
// where it enters and leaves that column. Each segment is filed only where it is, so that long
// slanted edges are not compared with everything in their bounding box.
template <typename Visit>
void cells_along(cv::Point a, cv::Point b, int cell, int columns, int rows, Visit visit)
{
    if (a.x > b.x)
        std::swap(a, b);
    const auto clamp_cell = [cell](double coordinate, int count) {
        return std::clamp(static_cast<int>(std::floor(coordinate / cell)), 0, count - 1);
    };
    const int first_column = clamp_cell(a.x, columns);
    const int last_column = clamp_cell(b.x, columns);
    for (int column = first_column; column <= last_column; ++column) {
        // The segment's part within this column of cells.
        const double from_x = std::max<double>(a.x, column * cell);
        const double to_x = std::min<double>(b.x, (column + 1) * cell);
        double from_y = a.y;
        double to_y = b.y;
        if (b.x != a.x) {
            const double slope = static_cast<double>(b.y - a.y) / (b.x - a.x);
            from_y = a.y + slope * (from_x - a.x);
            to_y = a.y + slope * (to_x - a.x);
        }
        const int low = clamp_cell(std::min(from_y, to_y), rows);
        const int high = clamp_cell(std::max(from_y, to_y), rows);
        for (int row = low; row <= high; ++row)
            visit(static_cast<std::size_t>(row) * columns + column);
    }
}

} // namespace

std::vector<Meeting> meetings(const std::vector<std::vector<cv::Point>>& polygons, cv::Size size,
    const std::vector<bool>& looked_at)
{
    std::vector<Segment> segments;
    for (std::size_t p = 0; p < polygons.size(); ++p)
        for (std::size_t i = 0; i < polygons[p].size(); ++i)
            segments.push_back({ polygons[p][i], polygons[p][(i + 1) % polygons[p].size()], p, i });
    const int side = cell_side(size, segments.size());
    const int columns = size.width / side + 2;
    const int rows = size.height / side + 2;
    std::vector<std::vector<std::size_t>> cells(static_cast<std::size_t>(columns) * rows);
    for (std::size_t s = 0; s < segments.size(); ++s)
        cells_along(segments[s].a, segments[s].b, side, columns, rows,
            [&](std::size_t at) { cells[at].push_back(s); });
    std::vector<Meeting> found;
    for (auto& cell : cells) {
        // The segments of the polygons looked at first: only pairs with one of them are tried.
        const auto others = std::stable_partition(cell.begin(), cell.end(),
            [&](std::size_t s) { return looked_at[segments[s].polygon]; });
        const auto first_other = static_cast<std::size_t>(others - cell.begin());
        for (std::size_t i = 0; i < first_other; ++i)
            for (std::size_t j = i + 1; j < cell.size(); ++j) {
                const Segment& s = segments[cell[i]];
                const Segment& t = segments[cell[j]];
                const std::size_t corners = polygons[s.polygon].size();
                const bool neighbours = s.polygon == t.polygon
                    && ((s.index + 1) % corners == t.index || (t.index + 1) % corners == s.index);
                if (neighbours ? folds_back(s, t) : meet(s.a, s.b, t.a, t.b)) {
                    const cv::Rect around
                        = cv::boundingRect(std::vector<cv::Point> { s.a, s.b, t.a, t.b });
                    found.push_back({ s.polygon, around });
                    if (t.polygon != s.polygon)
                        found.push_back({ t.polygon, around });
                }
            }
    }
    return found;
}

std::vector<Meeting> meetings(const std::vector<std::vector<cv::Point>>& polygons, cv::Size size)
{
    return meetings(polygons, size, std::vector<bool>(polygons.size(), true));
}

std::vector<bool> crossing_polygons(
    const std::vector<std::vector<cv::Point>>& polygons, cv::Size size)
{
    std::vector<bool> crossing(polygons.size(), false);
    for (const Meeting& meeting : meetings(polygons, size))
        crossing[meeting.polygon] = true;
    return crossing;
}

} // namespace plumvera
