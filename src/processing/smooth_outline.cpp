// Outlines that run where the ink's edge runs, in the order smooth_outlines() makes them:
//  1. edge levels: the cut between the medians of the ink and the paper, and each pixel's level
//     held on the side the cleaned ink puts it;
//  2. crossings: where the cut crosses each pixel edge of the outline, no further in than the
//     pixel edge in a thin stroke, on the border where the ink reaches it;
//  3. corners: Douglas-Peucker breakpoints within half a pixel, each piece fitted with a
//     straight line, the corners where the lines meet;
//  4. whole numbers: each corner moved to the lattice point whose edges pass nearest the
//     crossings;
//  5. topology: where the rounded outline puts a thin part (digital_topology.h) on the wrong side,
//     or joins or splits what it holds, that stretch keeps to the pixel edges, a wider one at
//     each round;
//  6. crossing check: outlines that cross (polygon_checks.h) are made again more finely, at
//     last along their pixel edges.
#include "processing/smooth_outline.h"

#include "ink_rules.h"
#include "processing/digital_topology.h"
#include "processing/polygon_checks.h"
#include "processing/tone_proposal.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace plumvera {

namespace {

constexpr float LOWEST_CUT = 128.0f;
constexpr float HIGHEST_CUT = 250.0f;
// How far inside its own side of the cut a sample is held, in gray levels.
constexpr float HELD = 0.5f;
// Simplification: the outline strays at most this far from where the edge runs, in pixels.
constexpr double TOLERANCE = 0.5;
constexpr double FINER_TOLERANCE = 0.25;
// A corner where two fitted lines meet stays this close to the outline's own point.
constexpr double FARTHEST_CORNER = 1.0;
// Fewer corners than this make a blob of a round shape: it is fitted again more finely.
constexpr std::size_t FEWEST_FITTED_CORNERS = 4;
// Around a thin part the outline lost, it keeps to the pixel edges for 2, 4, then up to this many
// steps each way before it keeps to them all round.
constexpr std::size_t LONGEST_FORCED_REACH = 16;
// Where a crossing lies on the pixel edge, from the ink pixel's centre towards the paper's.
constexpr double PIXEL_EDGE = 0.5;
// Enough of the picture to find the medians of ink and paper; larger pictures are sampled.
constexpr double SAMPLED_PIXELS = 250000;

enum Fineness { FITTED, FITTED_FINER, PIXEL_EDGES };

// The middle level of a histogram, or otherwise when it counts nothing.
float median(const Histogram& histogram, float otherwise)
{
    const bool empty = std::all_of(
        histogram.begin(), histogram.end(), [](std::uint64_t count) { return count == 0; });
    return empty ? otherwise : percentile(histogram, 50.0f);
}

// The levels the outline is cut from: the traced picture's, held on the cleaned ink's side.
class EdgeLevels
{
public:
    EdgeLevels(const cv::Mat& gray, const cv::Mat& ink)
        : gray_(gray)
        , ink_(ink)
    {
        Histogram ink_levels {};
        Histogram paper_levels {};
        const int stride = std::max(
            1, static_cast<int>(std::sqrt(static_cast<double>(gray.total()) / SAMPLED_PIXELS)));
        for (int y = 0; y < gray.rows; y += stride) {
            const auto* levels = gray.ptr<std::uint8_t>(y);
            const auto* cleaned = ink.ptr<std::uint8_t>(y);
            for (int x = 0; x < gray.cols; x += stride)
                ++(cleaned[x] ? ink_levels : paper_levels)[levels[x]];
        }
        const float ink_median = median(ink_levels, 0.0f);
        const float paper_median = median(paper_levels, 255.0f);
        cut_ = std::clamp((ink_median + paper_median) / 2, LOWEST_CUT, HIGHEST_CUT);
        spread_ = std::max(paper_median - ink_median, 1.0f) / 255.0f;
    }

    float cut() const { return cut_; }

    bool in_picture(cv::Point pixel) const
    {
        return pixel.x >= 0 && pixel.y >= 0 && pixel.x < gray_.cols && pixel.y < gray_.rows;
    }

    // How many ink pixels run from a pixel on in one direction, counted up to THIN_STROKE + 1.
    int ink_run(cv::Point from, cv::Point direction) const
    {
        int run = 0;
        for (cv::Point pixel = from;
             run <= THIN_STROKE && in_picture(pixel) && ink_.at<std::uint8_t>(pixel) != 0;
             pixel += direction)
            ++run;
        return run;
    }

    // A pixel's level as the outline sees it. Where the clean-up took a speck away or filled a
    // pinhole, its blurred level stands in for the picture's, on the picture's scale.
    float at(cv::Point pixel) const
    {
        if (pixel.x < 0 || pixel.y < 0 || pixel.x >= gray_.cols || pixel.y >= gray_.rows)
            return std::max(255.0f, cut_ + HELD); // the ring of paper around the picture
        const std::uint8_t level = gray_.at<std::uint8_t>(pixel);
        const bool ink = ink_.at<std::uint8_t>(pixel) != 0;
        float value = level;
        if ((level < INK_BELOW) != ink)
            value = cut_ + (255.0f * (1.0f - weighted_ink(pixel) / 16.0f) - 127.5f) * spread_;
        return ink ? std::min(value, cut_ - HELD) : std::max(value, cut_ + HELD);
    }

private:
    // The clean-up's weighted count of ink around a pixel: (1 2 1) x (1 2 1), mirrored borders.
    int weighted_ink(cv::Point pixel) const
    {
        int count = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x
                    = cv::borderInterpolate(pixel.x + dx, gray_.cols, cv::BORDER_REFLECT_101);
                const int y
                    = cv::borderInterpolate(pixel.y + dy, gray_.rows, cv::BORDER_REFLECT_101);
                if (gray_.at<std::uint8_t>(y, x) < INK_BELOW)
                    count += (2 - std::abs(dx)) * (2 - std::abs(dy));
            }
        return count;
    }

    const cv::Mat& gray_;
    const cv::Mat& ink_;
    float cut_ = LOWEST_CUT;
    float spread_ = 1.0f;
};

// Where the cut crosses each edge's line from the ink pixel's centre to the paper pixel's. In a
// stroke at most THIN_STROKE pixels across, the gray levels never reach the ink's own, so the cut
// would run inside the stroke: there it runs no further in than the pixel edge, keeping at least
// the width the bitmap shows. At the picture's border the ink reaches the border.
std::vector<cv::Point2d> crossings(const std::vector<EdgeStep>& steps, const EdgeLevels& levels)
{
    std::vector<cv::Point2d> points;
    points.reserve(steps.size());
    for (const EdgeStep& step : steps) {
        const double ink = levels.at(step.ink);
        const double paper = levels.at(step.paper);
        double t = (levels.cut() - ink) / (paper - ink);
        if (!levels.in_picture(step.paper))
            t = PIXEL_EDGE;
        else if (levels.ink_run(step.ink, step.ink - step.paper) <= THIN_STROKE)
            t = std::max(t, PIXEL_EDGE);
        points.emplace_back(step.ink.x + 0.5 + t * (step.paper.x - step.ink.x),
            step.ink.y + 0.5 + t * (step.paper.y - step.ink.y));
    }
    return points;
}

// Douglas-Peucker on the points first..last of a closed outline (last taken modulo its size): the
// indices of the points kept between them.
void simplify_open(const std::vector<cv::Point2d>& points, std::size_t first, std::size_t last,
    double tolerance, std::vector<std::size_t>& kept)
{
    const std::size_t n = points.size();
    std::vector<std::pair<std::size_t, std::size_t>> pending { { first, last } };
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        // Distances to the chord compared as cross products, scaled by its length once; a
        // closed chord (both ends one point) measures from that point.
        const cv::Point2d start = points[from % n];
        const cv::Point2d along = points[to % n] - start;
        const double length_squared = along.dot(along);
        std::size_t worst = from;
        double worst_distance = tolerance * tolerance * (length_squared > 0 ? length_squared : 1);
        for (std::size_t i = from + 1; i < to; ++i) {
            const cv::Point2d off = points[i % n] - start;
            const double cross = along.x * off.y - along.y * off.x;
            const double d = length_squared > 0 ? cross * cross : off.dot(off);
            if (d > worst_distance) {
                worst_distance = d;
                worst = i;
            }
        }
        if (worst != from) {
            kept.push_back(worst % n);
            pending.emplace_back(from, worst);
            pending.emplace_back(worst, to);
        }
    }
}

// A corner of a simplified outline, at one of the outline's points: free to sit where the lines
// fitted to its two pieces meet, or fixed on the pixel corner where that point's edge ends.
struct Node
{
    std::size_t index;
    bool fixed;
};

// The corners: the points of forced steps fixed, and Douglas-Peucker's breakpoints on the arcs
// between them, or on the whole outline when none is forced.
std::vector<Node> corners_of(
    const std::vector<cv::Point2d>& points, const std::vector<bool>& forced, double tolerance)
{
    const std::size_t n = points.size();
    std::vector<std::size_t> fixed;
    for (std::size_t i = 0; i < n; ++i)
        if (forced[i])
            fixed.push_back(i);
    std::vector<std::size_t> free;
    if (fixed.empty()) {
        if (n < 4) {
            for (std::size_t i = 0; i < n; ++i)
                free.push_back(i);
        } else {
            std::size_t farthest = 0;
            double longest = -1;
            for (std::size_t i = 1; i < n; ++i) {
                const cv::Point2d off = points[i] - points[0];
                const double d = off.dot(off);
                if (d > longest) {
                    longest = d;
                    farthest = i;
                }
            }
            free = { 0, farthest };
            simplify_open(points, 0, farthest, tolerance, free);
            simplify_open(points, farthest, n, tolerance, free);
        }
    } else {
        for (std::size_t k = 0; k < fixed.size(); ++k) {
            const std::size_t from = fixed[k];
            const std::size_t to = k + 1 < fixed.size() ? fixed[k + 1] : fixed[0] + n;
            if (to - from > 1)
                simplify_open(points, from, to, tolerance, free);
        }
    }
    std::vector<Node> nodes;
    for (std::size_t i : free)
        nodes.push_back({ i, false });
    for (std::size_t i : fixed)
        nodes.push_back({ i, true });
    std::sort(
        nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.index < b.index; });
    return nodes;
}

// The least-squares line through points[first..last], last taken modulo n: a point on it and
// its direction.
std::pair<cv::Point2d, cv::Point2d> fitted_line(
    const std::vector<cv::Point2d>& points, std::size_t first, std::size_t last)
{
    const std::size_t n = points.size();
    cv::Point2d centre(0, 0);
    const std::size_t count = last - first + 1;
    for (std::size_t i = first; i <= last; ++i)
        centre += points[i % n];
    centre *= 1.0 / static_cast<double>(count);
    double xx = 0;
    double yy = 0;
    double xy = 0;
    for (std::size_t i = first; i <= last; ++i) {
        const cv::Point2d d = points[i % n] - centre;
        xx += d.x * d.x;
        yy += d.y * d.y;
        xy += d.x * d.y;
    }
    const double angle = 0.5 * std::atan2(2 * xy, xx - yy);
    return { centre, { std::cos(angle), std::sin(angle) } };
}

// Where on the outline's points piece k (from corner k to corner k + 1) ends.
std::size_t piece_end(const std::vector<Node>& nodes, std::size_t k, std::size_t n)
{
    return k + 1 < nodes.size() ? nodes[k + 1].index : nodes[0].index + n;
}

// Each free corner where the lines fitted to its two pieces meet, or at its own point where
// they meet too far off; each fixed corner on its pixel corner.
std::vector<cv::Point2d> corner_positions(const std::vector<Node>& nodes,
    const std::vector<cv::Point2d>& points, const std::vector<EdgeStep>& steps)
{
    const std::size_t corners = nodes.size();
    const std::size_t n = points.size();
    std::vector<std::pair<cv::Point2d, cv::Point2d>> lines;
    lines.reserve(corners);
    for (std::size_t k = 0; k < corners; ++k)
        lines.push_back(fitted_line(points, nodes[k].index, piece_end(nodes, k, n)));
    std::vector<cv::Point2d> positions;
    positions.reserve(corners);
    for (std::size_t k = 0; k < corners; ++k) {
        if (nodes[k].fixed) {
            positions.emplace_back(steps[nodes[k].index].end);
            continue;
        }
        const auto& [p, d] = lines[(k + corners - 1) % corners];
        const auto& [q, e] = lines[k];
        const cv::Point2d own = points[nodes[k].index];
        const double determinant = d.x * e.y - d.y * e.x;
        cv::Point2d corner = own;
        if (std::abs(determinant) > 1e-6) {
            const cv::Point2d between = q - p;
            const double s = (between.x * e.y - between.y * e.x) / determinant;
            const cv::Point2d met = p + s * d;
            if (std::hypot(met.x - own.x, met.y - own.y) <= FARTHEST_CORNER)
                corner = met;
        }
        positions.push_back(corner);
    }
    return positions;
}

// The points of one piece, summed so that how far they lie from any line comes at once.
class PieceMoments
{
public:
    PieceMoments(const std::vector<cv::Point2d>& points, std::size_t first, std::size_t last)
    {
        const std::size_t n = points.size();
        count_ = static_cast<double>(last - first + 1);
        for (std::size_t i = first; i <= last; ++i)
            mean_ += points[i % n];
        mean_ *= 1.0 / count_;
        for (std::size_t i = first; i <= last; ++i) {
            const cv::Point2d d = points[i % n] - mean_;
            xx_ += d.x * d.x;
            yy_ += d.y * d.y;
            xy_ += d.x * d.y;
        }
    }

    // The sum of the points' squared distances to the line through from and to (to from itself
    // when the two are one point).
    double cost(cv::Point from, cv::Point to) const
    {
        const cv::Point2d a = cv::Point2d(from) - mean_;
        const cv::Point2d b = cv::Point2d(to) - mean_;
        const double u = b.x - a.x;
        const double v = b.y - a.y;
        const double length_squared = u * u + v * v;
        if (length_squared == 0)
            return xx_ + yy_ + count_ * a.dot(a);
        const double c = v * a.x - u * a.y;
        return (u * u * yy_ + v * v * xx_ - 2 * u * v * xy_ + count_ * c * c) / length_squared;
    }

private:
    double count_ = 0;
    cv::Point2d mean_ { 0, 0 };
    double xx_ = 0;
    double yy_ = 0;
    double xy_ = 0;
};

// The polygon without repeated corners and without corners in the middle of a straight edge,
// such as the pixel corners along a stretch kept to the pixel edges: the same shape, fewer bytes.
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

// The corners on whole numbers: each free one the one of the four lattice points around it whose
// two edges pass nearest the outline's own points, its neighbours as they stand, twice round.
// Rounding each corner alone moves an edge by up to half a pixel; this keeps the edges on the
// ink's edge. No corner leaves the picture (size), which is all the document shows.
std::vector<cv::Point> on_lattice(const std::vector<Node>& nodes,
    const std::vector<cv::Point2d>& positions, const std::vector<cv::Point2d>& points,
    cv::Size size)
{
    const std::size_t corners = nodes.size();
    const std::size_t n = points.size();
    const auto in_picture = [&](cv::Point p) {
        return cv::Point(std::clamp(p.x, 0, size.width), std::clamp(p.y, 0, size.height));
    };
    std::vector<cv::Point> whole(corners);
    for (std::size_t k = 0; k < corners; ++k)
        whole[k] = in_picture({ static_cast<int>(std::lround(positions[k].x)),
            static_cast<int>(std::lround(positions[k].y)) });
    std::vector<PieceMoments> pieces;
    pieces.reserve(corners);
    for (std::size_t k = 0; k < corners; ++k)
        pieces.emplace_back(points, nodes[k].index, piece_end(nodes, k, n));
    const auto piece_cost
        = [&](std::size_t k, cv::Point from, cv::Point to) { return pieces[k].cost(from, to); };
    for (int round = 0; round < 2; ++round)
        for (std::size_t k = 0; k < corners; ++k) {
            if (nodes[k].fixed)
                continue;
            const std::size_t before = (k + corners - 1) % corners;
            const std::size_t after = (k + 1) % corners;
            const cv::Point base(static_cast<int>(std::floor(positions[k].x)),
                static_cast<int>(std::floor(positions[k].y)));
            double best = -1;
            for (int dy = 0; dy <= 1; ++dy)
                for (int dx = 0; dx <= 1; ++dx) {
                    const cv::Point candidate = in_picture(base + cv::Point(dx, dy));
                    const double cost = piece_cost(before, whole[before], candidate)
                        + piece_cost(k, candidate, whole[after]);
                    if (best < 0 || cost < best) {
                        best = cost;
                        whole[k] = candidate;
                    }
                }
        }
    return without_straight_corners(whole);
}

// One shape's outline at a fineness.
class ShapeOutline
{
public:
    ShapeOutline(const cv::Mat& ink, const InkOutline& shape, const EdgeLevels& levels)
        : ink_(ink)
        , shape_(shape)
        , steps_(pixel_edge_steps(ink, shape.start, shape.hole))
        , points_(crossings(steps_, levels))
    { }

    std::vector<cv::Point> at(Fineness fineness) const
    {
        if (fineness == PIXEL_EDGES)
            return outline(ink_, shape_);
        const std::size_t n = points_.size();
        const double tolerance = fineness == FITTED ? TOLERANCE : FINER_TOLERANCE;
        // Where a thin line or a narrow gap would change, the outline keeps to the pixel edges
        // there and is smooth elsewhere: a wider stretch at each round.
        std::vector<bool> forced(n, false);
        for (std::size_t reach = 2; reach <= LONGEST_FORCED_REACH; reach *= 2) {
            std::vector<Node> nodes = corners_of(points_, forced, tolerance);
            if (nodes.size() < FEWEST_FITTED_CORNERS)
                nodes = corners_of(points_, forced, FINER_TOLERANCE);
            const std::vector<cv::Point> whole
                = on_lattice(nodes, corner_positions(nodes, points_, steps_), points_, ink_.size());
            const std::vector<std::size_t> broken
                = whole.size() >= 3 ? misplaced(whole) : std::vector<std::size_t> { 0 };
            if (broken.empty())
                return whole;
            for (const std::size_t step : broken)
                for (std::size_t j = step + n - reach; j <= step + n + reach; ++j)
                    forced[j % n] = true;
        }
        return outline(ink_, shape_);
    }

private:
    // The steps the polygon gets wrong where it matters: the pixel on either side of the step is
    // on the wrong side of the polygon, or on its edge, and it is a thin part of the ink or the
    // polygon joins or splits what it holds there. The polygon holds an outer outline's ink and a
    // hole's paper.
    std::vector<std::size_t> misplaced(const std::vector<cv::Point>& polygon) const
    {
        const ThinParts thin(ink_);
        const Inside inside(polygon);
        const Inside::Side ink_side = shape_.hole ? Inside::OUTSIDE : Inside::INSIDE;
        const Inside::Side paper_side = shape_.hole ? Inside::INSIDE : Inside::OUTSIDE;
        const auto in_picture = [&](cv::Point p) {
            return p.x >= 0 && p.y >= 0 && p.x < ink_.cols && p.y < ink_.rows;
        };
        // Whether the polygon holds a pixel, one on its edge taken as held or not; beyond the
        // picture nothing is shown.
        const auto held = [&](cv::Point p, bool edge_held) {
            const Inside::Side side = inside(p);
            return in_picture(p) && (side == Inside::ON_EDGE ? edge_held : side == Inside::INSIDE);
        };
        const auto joins_or_splits = [&](cv::Point p) {
            for (const bool edge_held : { false, true }) {
                unsigned pattern = 0;
                for (std::size_t i = 0; i < AROUND.size(); ++i)
                    pattern |= static_cast<unsigned>(held(p + AROUND[i], edge_held)) << i;
                if (!simple_turn(pattern, !shape_.hole))
                    return true;
            }
            return false;
        };
        std::vector<std::size_t> lost;
        for (std::size_t i = 0; i < steps_.size(); ++i) {
            const EdgeStep& step = steps_[i];
            const bool ink_wrong = inside(step.ink) != ink_side;
            const bool paper_wrong = in_picture(step.paper) && inside(step.paper) != paper_side;
            if ((ink_wrong && (thin.ink_pixel(step.ink) || joins_or_splits(step.ink)))
                || (paper_wrong && (thin.paper_pixel(step.paper) || joins_or_splits(step.paper))))
                lost.push_back(i);
        }
        return lost;
    }

    const cv::Mat& ink_;
    const InkOutline& shape_;
    std::vector<EdgeStep> steps_;
    std::vector<cv::Point2d> points_;
};

} // namespace

std::vector<std::vector<cv::Point>> smooth_outlines(
    const cv::Mat& gray, const cv::Mat& ink, const std::vector<InkOutline>& shapes)
{
    CV_Assert(gray.type() == CV_8UC1 && ink.type() == CV_8UC1 && gray.size() == ink.size());
    const EdgeLevels levels(gray, ink);
    std::vector<ShapeOutline> outlines;
    outlines.reserve(shapes.size());
    std::vector<std::vector<cv::Point>> polygons;
    polygons.reserve(shapes.size());
    for (const InkOutline& shape : shapes) {
        outlines.emplace_back(ink, shape, levels);
        polygons.push_back(outlines.back().at(FITTED));
    }
    // Outlines that cross are made again more finely, down to their pixel edges, which never
    // cross (they may touch at a corner, which changes nothing of what the even-odd rule fills).
    std::vector<Fineness> fineness(shapes.size(), FITTED);
    for (bool changed = true; changed;) {
        changed = false;
        const std::vector<bool> crossing = crossing_polygons(polygons, ink.size());
        for (std::size_t i = 0; i < polygons.size(); ++i)
            if (crossing[i] && fineness[i] != PIXEL_EDGES) {
                fineness[i] = static_cast<Fineness>(fineness[i] + 1);
                polygons[i] = outlines[i].at(fineness[i]);
                changed = true;
            }
    }
    return polygons;
}

} // namespace plumvera
