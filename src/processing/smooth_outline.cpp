// Outlines that run where the ink's edge runs, in the order smooth_outlines() makes them:
//  1. edge levels: the cut between the medians of the ink and the paper, and each pixel's level
//     held on the side the cleaned ink puts it;
//  2. crossings: where the cut crosses each pixel edge of the outline; in a thin stroke where
//     the stroke's own darkness puts its edge, half the bitmap's width from its middle; on the
//     border where the ink reaches it;
//  3. corners: Douglas-Peucker breakpoints within half a pixel, each piece fitted with a
//     straight line, the corners where the lines meet;
//  4. whole numbers: each corner moved to the lattice point whose edges pass nearest the
//     crossings;
//  5. topology: where the rounded outline puts a thin part (digital_topology.h) on the wrong side,
//     or joins or splits what it holds, that stretch keeps to the lattice, a wider one at each
//     round, drawn as the straightest polygon through its pixel corners; a step the straightened
//     stretch still gets wrong keeps its own corners;
//  6. meetings: where outlines meet (polygon_checks.h), each keeps to its pixel edges around the
//     place, a wider area at each round, and at last all round.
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
// Around a thin part the outline lost, it keeps to the lattice for 2, 4, then up to this many
// steps each way, over at most so many rounds before it keeps to the pixel edges all round.
constexpr std::size_t LONGEST_FORCED_REACH = 16;
constexpr std::size_t MOST_ROUNDS = 12;
// The longest side of a lattice stretch's straightest polygon, in pixel edges: longer straight
// runs are drawn as several sides in line, which the corners in line then join.
constexpr std::size_t LONGEST_LATTICE_SIDE = 48;
// Where a crossing lies on the pixel edge, from the ink pixel's centre towards the paper's.
constexpr double PIXEL_EDGE = 0.5;
// Enough of the picture to find the medians of ink and paper; larger pictures are sampled.
constexpr double SAMPLED_PIXELS = 250000;
// Strokes this many pixels across or down, or fewer, have their edge at their own level: a
// stroke three pixels wide runs four across where it slants.
constexpr int LOCAL_CUT_RUN = THIN_STROKE + 1;

// Where outlines meet, they keep to their pixel edges within this many pixels of the place, twice
// as far at each of so many rounds, then all round.
constexpr int FIRST_MEETING_MARGIN = 2;
constexpr int MOST_MEETING_ROUNDS = 4;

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
        paper_level_ = paper_median;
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
             run <= LOCAL_CUT_RUN && in_picture(pixel) && ink_.at<std::uint8_t>(pixel) != 0;
             pixel += direction)
            ++run;
        return run;
    }

    // The middle of a thin stroke's darkness across it, counted in pixels from its first ink
    // pixel (the one after paper_before along inward): the darkness below the paper's level of
    // its run pixels and of the paper pixel on each side, weighted by position.
    double darkness_centre(cv::Point paper_before, cv::Point inward, int run) const
    {
        double weights = 0;
        double moments = 0;
        for (int k = -1; k <= run; ++k) {
            const cv::Point pixel = paper_before + (k + 1) * inward;
            if (!in_picture(pixel))
                continue;
            const double darkness = std::max(0.0f, paper_level_ - gray_.at<std::uint8_t>(pixel));
            weights += darkness;
            moments += k * darkness;
        }
        return weights > 0 ? moments / weights : (run - 1) / 2.0;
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
    float paper_level_ = 255.0f; // the paper's median level
};

// Where the cut crosses each edge's line from the ink pixel's centre to the paper pixel's. A stroke
// at most THIN_STROKE pixels across never reaches the ink's own levels, so the cut would run
// inside it: there the edge lies at the stroke's own level instead, half the width the bitmap
// shows from the stroke's centre, the middle of its darkness across (a local cut). The stroke
// keeps the bitmap's width while its edge follows the ink between the pixels. At the picture's
// border the ink reaches the border.
std::vector<cv::Point2d> crossings(const std::vector<EdgeStep>& steps, const EdgeLevels& levels)
{
    std::vector<cv::Point2d> points;
    points.reserve(steps.size());
    for (const EdgeStep& step : steps) {
        const double ink = levels.at(step.ink);
        const double paper = levels.at(step.paper);
        double t = (levels.cut() - ink) / (paper - ink);
        const cv::Point inward = step.ink - step.paper;
        if (!levels.in_picture(step.paper)) {
            t = PIXEL_EDGE;
        } else if (const int run = levels.ink_run(step.ink, inward); run <= LOCAL_CUT_RUN) {
            const double centre = levels.darkness_centre(step.paper, inward, run);
            t = std::clamp(run / 2.0 - centre, 0.0, 1.0);
        }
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

// Sums of the outline's points over a stretch, from its start: how far the points of any part of
// it lie from any line comes at once.
class StretchMoments
{
public:
    // The points of steps first..last (taken modulo their number).
    StretchMoments(const std::vector<cv::Point2d>& points, std::size_t first, std::size_t last)
    {
        const std::size_t n = points.size();
        sums_.resize(last - first + 2);
        for (std::size_t i = first; i <= last; ++i) {
            const cv::Point2d p = points[i % n];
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

    // The sum of the squared distances of the points of steps from..to (offsets into the
    // stretch, both included) to the line through a and b.
    double cost(std::size_t from, std::size_t to, cv::Point a, cv::Point b) const
    {
        const Sums& high = sums_[to + 1];
        const Sums& low = sums_[from];
        const double count = high.count - low.count;
        const double u = b.x - a.x;
        const double v = b.y - a.y;
        const double length_squared = u * u + v * v;
        if (count <= 0 || length_squared == 0)
            return 0;
        // The distance of p from the line is (v (p.x - a.x) - u (p.y - a.y)) / length.
        const double sxx = high.xx - low.xx - 2 * a.x * (high.x - low.x) + count * a.x * a.x;
        const double syy = high.yy - low.yy - 2 * a.y * (high.y - low.y) + count * a.y * a.y;
        const double sxy = high.xy - low.xy - a.x * (high.y - low.y) - a.y * (high.x - low.x)
            + count * a.x * a.y;
        return (v * v * sxx + u * u * syy - 2 * u * v * sxy) / length_squared;
    }

private:
    struct Sums
    {
        double x = 0;
        double y = 0;
        double xx = 0;
        double yy = 0;
        double xy = 0;
        double count = 0;
    };
    std::vector<Sums> sums_;
};

long long cross(cv::Point a, cv::Point b)
{
    return static_cast<long long>(a.x) * b.y - static_cast<long long>(a.y) * b.x;
}

// A stretch of the outline that keeps to the lattice, drawn as the straightest polygon through
// its pixel corners (the optimal polygon of polygon-based tracing): the fewest sides, each from
// one corner of the pixel-edge path to another, that pass within half a pixel of every corner
// between (measured across, as the larger of the two axes) and never turn back on themselves
// (the path between uses at most three of the four directions); among as few, the one nearest
// the outline's own points. Along each side the pixels of the stretch stay on their sides: a
// thin part's centres strictly, any other's not beyond the side. Corners marked exact are
// vertices. Gives the steps whose end corners are the vertices, first and last among them.
class LatticeStretch
{
public:
    LatticeStretch(const std::vector<EdgeStep>& steps, const std::vector<cv::Point2d>& points,
        const std::vector<bool>& exact, const ThinParts& thin, cv::Size size)
        : steps_(steps)
        , points_(points)
        , exact_(exact)
        , thin_(thin)
        , size_(size)
    { }

    // Steps first..last, last taken modulo the steps' number (last may run past the end).
    std::vector<std::size_t> vertices(std::size_t first, std::size_t last) const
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
            for (std::size_t v = u + 1; v <= m && v - u <= LONGEST_LATTICE_SIDE; ++v) {
                directions |= direction_bit(first + v);
                if (directions == 0xF)
                    break;
                if (possible(first + u, first + v)) {
                    const std::size_t sides = best[u].sides + 1;
                    const double cost = best[u].cost
                        + moments.cost(u + 1, v, corner(first + u), corner(first + v));
                    if (sides < best[v].sides || (sides == best[v].sides && cost < best[v].cost))
                        best[v] = { sides, cost, u };
                }
                if (exact_[(first + v) % steps_.size()])
                    break; // no side passes an exact corner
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

private:
    cv::Point corner(std::size_t i) const { return steps_[i % steps_.size()].end; }

    unsigned direction_bit(std::size_t i) const
    {
        const cv::Point d = corner(i) - corner(i + steps_.size() - 1);
        return d.x > 0 ? 1u : d.x < 0 ? 2u : d.y > 0 ? 4u : 8u;
    }

    bool in_picture(cv::Point p) const
    {
        return p.x >= 0 && p.y >= 0 && p.x < size_.width && p.y < size_.height;
    }

    // Whether the side from corner u to corner v keeps every corner between within half a pixel
    // and every pixel beside the steps between on its side.
    bool possible(std::size_t u, std::size_t v) const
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
            const long long paper_here
                = cross(d2, 2 * step.paper + cv::Point(1, 1) - a2) * ink_side;
            if (paper_here > 0 || (paper_here == 0 && thin_.paper_pixel(step.paper)))
                return false;
        }
        return true;
    }

    const std::vector<EdgeStep>& steps_;
    const std::vector<cv::Point2d>& points_;
    const std::vector<bool>& exact_;
    const ThinParts& thin_;
    cv::Size size_;
};

// A corner of a simplified outline, at one of the outline's points: free to sit where the lines
// fitted to its two pieces meet, or fixed on the pixel corner where that point's edge ends.
struct Node
{
    std::size_t index;
    bool fixed;
};

// The corners: on each stretch of forced steps the vertices of its straightest polygon, fixed on
// their pixel corners, and Douglas-Peucker's breakpoints on the arcs between stretches, or on the
// whole outline when none is forced.
std::vector<Node> corners_of(const std::vector<cv::Point2d>& points,
    const std::vector<bool>& forced, double tolerance, const LatticeStretch& lattice)
{
    const std::size_t n = points.size();
    std::vector<std::size_t> fixed;
    const auto first_free = std::find(forced.begin(), forced.end(), false);
    if (first_free == forced.end()) {
        // Forced all round: one stretch from the first step's end back to it.
        for (std::size_t i : lattice.vertices(0, n))
            if (i < n)
                fixed.push_back(i);
    } else {
        // Stretches in order, starting after a free step so that none is cut at the start.
        const std::size_t start = static_cast<std::size_t>(first_free - forced.begin());
        for (std::size_t k = 0; k < n;) {
            if (!forced[(start + k) % n]) {
                ++k;
                continue;
            }
            std::size_t end = k;
            while (end + 1 < n && forced[(start + end + 1) % n])
                ++end;
            // From the corner where the stretch's first step starts, a free step's end.
            for (std::size_t i : lattice.vertices(start + k - 1, start + end))
                fixed.push_back(i % n);
            k = end + 1;
        }
        std::sort(fixed.begin(), fixed.end());
    }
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
            // Within a stretch the straightest polygon's sides run from vertex to vertex.
            const bool within_stretch = forced[(from + 1) % n] && forced[to % n];
            if (to - from > 1 && !within_stretch)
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

    // The outline along its pixel edges wherever a step's end corner lies in the area, as where
    // it met another outline: pixel-edge outlines never cross.
    void keep_to_pixel_edges_within(const cv::Rect& area)
    {
        if (kept_exact_.empty())
            kept_exact_.assign(steps_.size(), false);
        for (std::size_t i = 0; i < steps_.size(); ++i)
            if (area.contains(steps_[i].end))
                kept_exact_[i] = true;
    }

    // Whether the outline keeps to its pixel edges wherever a step's end corner lies in the area.
    bool keeps_to_pixel_edges_within(const cv::Rect& area) const
    {
        for (std::size_t i = 0; i < steps_.size(); ++i)
            if (area.contains(steps_[i].end) && (kept_exact_.empty() || !kept_exact_[i]))
                return false;
        return true;
    }

    std::vector<cv::Point> pixel_edges() const { return outline(ink_, shape_); }

    std::vector<cv::Point> smooth() const
    {
        const std::size_t n = points_.size();
        const double tolerance = TOLERANCE;
        const ThinParts thin(ink_);
        // Where a thin line or a narrow gap would change, the outline keeps to the lattice there,
        // as straight as it allows, and is smooth elsewhere: a wider stretch at each round. A
        // step the straightened stretch still gets wrong keeps its own pixel corner.
        std::vector<bool> exact = kept_exact_.empty() ? std::vector<bool>(n, false) : kept_exact_;
        std::vector<bool> forced = exact;
        const LatticeStretch lattice(steps_, points_, exact, thin, ink_.size());
        for (std::size_t round = 0; round < MOST_ROUNDS; ++round) {
            const std::size_t reach = std::min(LONGEST_FORCED_REACH, std::size_t { 2 } << round);
            std::vector<Node> nodes = corners_of(points_, forced, tolerance, lattice);
            if (nodes.size() < FEWEST_FITTED_CORNERS)
                nodes = corners_of(points_, forced, FINER_TOLERANCE, lattice);
            const std::vector<cv::Point> whole
                = on_lattice(nodes, corner_positions(nodes, points_, steps_), points_, ink_.size());
            const std::vector<std::size_t> broken
                = whole.size() >= 3 ? misplaced(whole, thin) : std::vector<std::size_t> { 0 };
            if (broken.empty()) {
                return whole;
            }
            bool marked = false;
            for (const std::size_t step : broken) {
                if (forced[step]) {
                    // Straightened and still wrong: the step keeps its own corners.
                    for (std::size_t j = step + n - 1; j <= step + n + 1; ++j) {
                        marked = marked || !exact[j % n];
                        exact[j % n] = true;
                    }
                    continue;
                }
                for (std::size_t j = step + n - reach; j <= step + n + reach; ++j) {
                    marked = marked || !forced[j % n];
                    forced[j % n] = true;
                }
            }
            if (!marked)
                break;
        }
        return outline(ink_, shape_);
    }

private:
    // The steps the polygon gets wrong where it matters: the pixel on either side of the step is
    // on the wrong side of the polygon, or on its edge, and it is a thin part of the ink or the
    // polygon joins or splits what it holds there. The polygon holds an outer outline's ink and a
    // hole's paper.
    std::vector<std::size_t> misplaced(
        const std::vector<cv::Point>& polygon, const ThinParts& thin) const
    {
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
    std::vector<bool> kept_exact_; // steps kept on their pixel corners, none until one is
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
        polygons.push_back(outlines.back().smooth());
    }
    // Where outlines meet, each keeps to its pixel edges around the place, over a wider area at
    // each round, and at last all round: pixel-edge outlines never cross (they may touch at a
    // corner, which changes nothing of what the even-odd rule fills).
    std::vector<int> rounds(shapes.size(), 0);
    std::vector<bool> on_pixel_edges(shapes.size(), false);
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<bool> redo(shapes.size(), false);
        for (const Meeting& meeting : meetings(polygons, ink.size())) {
            const std::size_t i = meeting.polygon;
            // Outlines along their pixel edges may touch at a corner, never cross.
            const cv::Rect touching = meeting.around + cv::Size(1, 1);
            if (on_pixel_edges[i] || outlines[i].keeps_to_pixel_edges_within(touching))
                continue;
            const int margin = FIRST_MEETING_MARGIN << rounds[i];
            outlines[i].keep_to_pixel_edges_within(
                meeting.around + cv::Size(2 * margin, 2 * margin) - cv::Point(margin, margin));
            redo[i] = true;
        }
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            if (!redo[i])
                continue;
            changed = true;
            if (++rounds[i] > MOST_MEETING_ROUNDS) {
                on_pixel_edges[i] = true;
                polygons[i] = outlines[i].pixel_edges();
            } else {
                polygons[i] = outlines[i].smooth();
            }
        }
    }
    return polygons;
}

} // namespace plumvera
