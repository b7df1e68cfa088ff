// Outlines that run where the ink's edge runs, in the order smooth_outlines() makes them:
//  1. edge levels: the paper's median level, which the ink's darkness is measured from;
//  2. crossings: where the ink's edge crosses each pixel edge of the outline: in a thin stroke
//     where the stroke's own darkness puts it, half the bitmap's width from its middle; in a
//     wider one from the ink's share of the pixels across the edge; on the border where the ink
//     reaches it;
//  3. corners: the cheapest chain of lattice points near the crossings whose sides keep within
//     half a pixel of them (lattice_chain.h), between the corners fixed by step 4;
//  4. topology: where the polygon puts a thin part (digital_topology.h) on the wrong side, or
//     joins or splits what it holds, that stretch keeps to the lattice, a wider one at each
//     round, drawn as the straightest polygon through its pixel corners; a step the straightened
//     stretch still gets wrong keeps its own corners;
//  5. meetings: where outlines meet (polygon_checks.h), each keeps to its pixel edges around the
//     place, a wider area at each round, and at last all round (at once where the rounds would
//     smooth more than the outlines' whole length again).
#include "trace/smooth_outline.h"

#include "core/histogram.h"
#include "trace/digital_topology.h"
#include "trace/lattice_chain.h"
#include "trace/polygon_checks.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace plumvera {

namespace {

// How far from the pixel centres a crossing placed by the ink's share is held, in pixels: between
// them, so that each centre stays on the side the cleaned ink puts it.
constexpr double HELD_FROM_CENTRE = 0.05;
// The window across an edge that the ink's share is taken over: the edge's two pixels and this
// many beyond each, into the stroke (up to the middle of the narrowest stroke it serves) and into
// the paper: wide enough for most of what the picture's blur and the working image's sharpening
// move across the edge.
constexpr int SHARE_INTO_INK = 2;
constexpr int SHARE_INTO_PAPER = 2;
// The stroke's own level is the mean of this many pixels behind its edge pixel.
constexpr int STROKE_BODY = 3;
// Around a thin part the outline lost, it keeps to the lattice for 2, 4, then up to this many
// steps each way, over at most so many rounds before it keeps to the pixel edges all round.
constexpr std::size_t LONGEST_FORCED_REACH = 16;
constexpr std::size_t MOST_ROUNDS = 12;
// Where a crossing lies on the pixel edge, from the ink pixel's centre towards the paper's.
constexpr double PIXEL_EDGE = 0.5;
// Enough of the picture to find the paper's median level; larger pictures are sampled.
constexpr double SAMPLED_PIXELS = 250000;
// Strokes this many pixels across or down, or fewer, have their edge at their own level: a
// stroke three pixels wide runs four across where it slants.
constexpr int LOCAL_CUT_RUN = THIN_STROKE + 1;
// A wider stroke's run holds the ink's window and the stroke's body behind its edge pixel.
static_assert(SHARE_INTO_INK < LOCAL_CUT_RUN && STROKE_BODY < LOCAL_CUT_RUN);

// A round checks again only near what changed on outlines of this many steps or more; a shorter
// one is checked whole, which costs less than finding where.
constexpr std::size_t STEPS_CHECKED_AGAIN_IN_PART = 512;
// The chain all round an outline is found in pieces of about this many steps, side by side.
constexpr std::size_t STEPS_PER_PIECE = 2048;
// A piece ends where the outline runs straight this many steps either side.
constexpr std::size_t ANCHOR_REACH = 3;
// Where corners are fixed, the corners of the outline's free chain this many steps from them or
// nearer are found again, with the fixed corners in place.
constexpr std::size_t REPAIRED_REACH = 8;

// Where outlines meet, they keep to their pixel edges within this many pixels of the place, twice
// as far at each of so many rounds, then all round.
constexpr int FIRST_MEETING_MARGIN = 2;
constexpr int MOST_MEETING_ROUNDS = 4;
// The rounds smooth again at most as many steps as all the outlines have, and this many more;
// beyond, the outlines still meeting keep to their pixel edges at once. A signature's outlines
// meet in a few places and are smoothed again a few thousand steps at a time; a page of curved
// hairlines whose every turn meets the next would cost its whole length again at every round.
constexpr std::size_t STEPS_SMOOTHED_AGAIN_BEYOND_ALL = 50'000;

// The middle level of a histogram, or otherwise when it counts nothing.
float median(const Histogram& histogram, float otherwise)
{
    const bool empty = std::all_of(
        histogram.begin(), histogram.end(), [](std::uint64_t count) { return count == 0; });
    return empty ? otherwise : percentile(histogram, 50.0f);
}

// The levels the outline's edge is placed from: the traced picture's, against the paper's own.
class EdgeLevels
{
public:
    EdgeLevels(const cv::Mat& gray, const cv::Mat& ink)
        : gray_(gray)
        , ink_(ink)
    {
        Histogram paper_levels {};
        const int stride = std::max(
            1, static_cast<int>(std::sqrt(static_cast<double>(gray.total()) / SAMPLED_PIXELS)));
        for (int y = 0; y < gray.rows; y += stride) {
            const auto* levels = gray.ptr<std::uint8_t>(y);
            const auto* cleaned = ink.ptr<std::uint8_t>(y);
            for (int x = 0; x < gray.cols; x += stride)
                if (!cleaned[x])
                    ++paper_levels[levels[x]];
        }
        paper_level_ = median(paper_levels, 255.0f);
    }

    bool in_picture(cv::Point pixel) const
    {
        return pixel.x >= 0 && pixel.y >= 0 && pixel.x < gray_.cols && pixel.y < gray_.rows;
    }

    // How many ink pixels run from a pixel on in one direction, counted up to LOCAL_CUT_RUN + 1.
    int ink_run(cv::Point from, cv::Point direction) const
    {
        int run = 0;
        for (cv::Point pixel = from; run <= LOCAL_CUT_RUN && is_ink(pixel); pixel += direction)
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
            const double darkness = std::max(0.0f, paper_level_ - level(pixel));
            weights += darkness;
            moments += k * darkness;
        }
        return weights > 0 ? moments / weights : (run - 1) / 2.0;
    }

    // Where the edge of a stroke more than LOCAL_CUT_RUN pixels across lies on the line from its
    // edge pixel's centre (0) to the centre of the paper pixel beyond it along outward (1): the
    // ink's share of a window of pixels across the edge. Blur and sharpening move darkness between
    // neighbours but keep its sum, so the window's darkness, measured from the paper's level to
    // the stroke's own (the three pixels behind its edge pixel), is the length of the window the
    // ink covers, whatever the edge's profile; a ballpoint's lighter stretches keep their width.
    double edge_by_ink_share(cv::Point edge_pixel, cv::Point outward) const
    {
        double stroke_level = 0;
        for (int k = 1; k <= STROKE_BODY; ++k)
            stroke_level += level(edge_pixel - k * outward);
        stroke_level /= STROKE_BODY;
        const double contrast = std::max(1.0, paper_level_ - stroke_level);
        double covered = 0;
        for (int k = 0; k <= SHARE_INTO_INK; ++k)
            covered += (paper_level_ - level(edge_pixel - k * outward)) / contrast;
        cv::Point pixel = edge_pixel + outward;
        for (int k = 0; k <= SHARE_INTO_PAPER && in_picture(pixel) && !is_ink(pixel); ++k) {
            covered += (paper_level_ - level(pixel)) / contrast;
            pixel += outward;
        }
        // The window begins half a pixel behind the centre of its deepest ink pixel.
        return std::clamp(covered - SHARE_INTO_INK - 0.5, HELD_FROM_CENTRE, 1.0 - HELD_FROM_CENTRE);
    }

private:
    float level(cv::Point pixel) const { return gray_.at<std::uint8_t>(pixel); }
    bool is_ink(cv::Point pixel) const
    {
        return in_picture(pixel) && ink_.at<std::uint8_t>(pixel) != 0;
    }

    const cv::Mat& gray_;
    const cv::Mat& ink_;
    float paper_level_ = 255.0f; // the paper's median level
};

// Where the ink's edge crosses each edge's line from the ink pixel's centre to the paper pixel's.
// A stroke at most THIN_STROKE pixels across never reaches the ink's own levels: there the edge
// lies at the stroke's own level, half the width the bitmap shows from the stroke's centre, the
// middle of its darkness across (a local cut). The stroke keeps the bitmap's width while its edge
// follows the ink between the pixels. A wider stroke's edge lies where the ink's share of the
// pixels across it puts it. At the picture's border the ink reaches the border.
std::vector<cv::Point2d> crossings(const std::vector<EdgeStep>& steps, const EdgeLevels& levels)
{
    std::vector<cv::Point2d> points;
    points.reserve(steps.size());
    for (const EdgeStep& step : steps) {
        const cv::Point inward = step.ink - step.paper;
        double t = PIXEL_EDGE;
        if (levels.in_picture(step.paper)) {
            const int run = levels.ink_run(step.ink, inward);
            if (run <= LOCAL_CUT_RUN) {
                const double centre = levels.darkness_centre(step.paper, inward, run);
                t = std::clamp(run / 2.0 - centre, HELD_FROM_CENTRE, 1.0 - HELD_FROM_CENTRE);
            } else {
                t = levels.edge_by_ink_share(step.ink, -inward);
            }
        }
        points.emplace_back(step.ink.x + 0.5 + t * (step.paper.x - step.ink.x),
            step.ink.y + 0.5 + t * (step.paper.y - step.ink.y));
    }
    return points;
}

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
            for (std::size_t v = u + 1; v <= m && v - u <= LONGEST_SIDE; ++v) {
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

// The corners fixed on the lattice: on each stretch of forced steps the vertices of its
// straightest polygon, as the steps at whose end they stand, in order round the outline.
std::vector<std::size_t> fixed_corners(
    const std::vector<bool>& forced, const LatticeStretch& lattice)
{
    const std::size_t n = forced.size();
    std::vector<std::size_t> fixed;
    const auto first_free = std::find(forced.begin(), forced.end(), false);
    if (first_free == forced.end()) {
        // Forced all round: one stretch from the first step's end back to it.
        for (std::size_t i : lattice.vertices(0, n))
            if (i < n)
                fixed.push_back(i);
        return fixed;
    }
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
    fixed.erase(std::unique(fixed.begin(), fixed.end()), fixed.end());
    return fixed;
}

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

// The steps of an outline whose ink or paper pixel lies in a box, found through cells of the
// picture that each list the steps with a pixel in them, laid over the outline once.
class StepsByPlace
{
public:
    explicit StepsByPlace(const std::vector<EdgeStep>& steps)
    {
        cells_.reserve(2 * steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i)
            for (const cv::Point pixel : { steps[i].ink, steps[i].paper })
                cells_.emplace_back(cell_of(pixel.x, pixel.y), static_cast<std::uint32_t>(i));
        std::sort(cells_.begin(), cells_.end());
    }

    // In order, each once: every cell any box touches is looked in once, and a step lies in two
    // cells at most, so the work follows the boxes and the steps found, however many boxes
    // overlap.
    std::vector<std::size_t> within(const std::vector<cv::Rect>& boxes) const
    {
        std::vector<std::uint64_t> keys;
        for (const cv::Rect& box : boxes)
            for (int y = cell_index(box.y); y <= cell_index(box.y + box.height - 1); ++y)
                for (int x = cell_index(box.x); x <= cell_index(box.x + box.width - 1); ++x)
                    keys.push_back(key_of(x, y));
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        std::vector<std::size_t> found;
        for (const std::uint64_t key : keys) {
            auto at = std::lower_bound(cells_.begin(), cells_.end(), std::make_pair(key, 0u));
            for (; at != cells_.end() && at->first == key; ++at)
                found.push_back(at->second);
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }

private:
    static constexpr int CELL = 16; // pixels a side
    // Pixels beyond the picture's top and left edges lie in the cells before the first.
    static int cell_index(int coordinate) { return (coordinate + CELL) / CELL; }
    static std::uint64_t key_of(int x, int y)
    {
        return (static_cast<std::uint64_t>(std::max(y, 0)) << 32)
            | static_cast<std::uint32_t>(std::max(x, 0));
    }
    static std::uint64_t cell_of(int x, int y) { return key_of(cell_index(x), cell_index(y)); }

    std::vector<std::pair<std::uint64_t, std::uint32_t>> cells_; // by cell
};

// The steps of an outline by the corner where each ends, row by row: those ending in a box are
// found by a search in each of its rows, so that the work follows the box and the steps in it,
// not the outline's length.
class StepsByEnd
{
public:
    explicit StepsByEnd(const std::vector<EdgeStep>& steps)
    {
        ends_.reserve(steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i)
            ends_.emplace_back(
                key_of(steps[i].end.x, steps[i].end.y), static_cast<std::uint32_t>(i));
        std::sort(ends_.begin(), ends_.end());
    }

    // Hands visit each step whose end corner lies in the box, until it says false.
    template <typename Visit> void for_each_within(const cv::Rect& box, Visit&& visit) const
    {
        if (box.width <= 0 || box.height <= 0 || box.x + box.width <= 0)
            return;
        for (int y = std::max(box.y, 0); y < box.y + box.height; ++y) {
            auto at = std::lower_bound(ends_.begin(), ends_.end(),
                std::make_pair(key_of(std::max(box.x, 0), y), std::uint32_t { 0 }));
            const std::uint64_t past = key_of(box.x + box.width, y);
            for (; at != ends_.end() && at->first < past; ++at)
                if (!visit(std::size_t { at->second }))
                    return;
            if (at == ends_.end())
                return;
        }
    }

private:
    // Corners lie within the picture (0..size, both ends included): no coordinate is negative.
    static std::uint64_t key_of(int x, int y)
    {
        return (static_cast<std::uint64_t>(y) << 32) | static_cast<std::uint32_t>(x);
    }

    std::vector<std::pair<std::uint64_t, std::uint32_t>> ends_; // by row, then column
};

// The boxes of pixels whose place against a polygon may differ from theirs against the polygon
// before it, with their neighbours: around each side that one has and the other has not.
std::vector<cv::Rect> changed_boxes(
    const std::vector<cv::Point>& before, const std::vector<cv::Point>& after)
{
    using Side = std::pair<std::pair<int, int>, std::pair<int, int>>;
    const auto sides_of = [](const std::vector<cv::Point>& polygon) {
        std::vector<Side> sides;
        sides.reserve(polygon.size());
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const cv::Point a = polygon[i];
            const cv::Point b = polygon[(i + 1) % polygon.size()];
            const std::pair<int, int> p { a.x, a.y };
            const std::pair<int, int> q { b.x, b.y };
            sides.push_back(p < q ? Side { p, q } : Side { q, p });
        }
        std::sort(sides.begin(), sides.end());
        return sides;
    };
    const std::vector<Side> old_sides = sides_of(before);
    const std::vector<Side> new_sides = sides_of(after);
    std::vector<Side> differing;
    std::set_symmetric_difference(old_sides.begin(), old_sides.end(), new_sides.begin(),
        new_sides.end(), std::back_inserter(differing));
    std::vector<cv::Rect> boxes;
    boxes.reserve(differing.size());
    for (const auto& [p, q] : differing) {
        // The pixels whose centres the side passes by, and their neighbours.
        const int left = std::min(p.first, q.first) - 2;
        const int top = std::min(p.second, q.second) - 2;
        const int right = std::max(p.first, q.first) + 2;
        const int bottom = std::max(p.second, q.second) + 2;
        boxes.emplace_back(left, top, right - left, bottom - top);
    }
    return boxes;
}

// One shape's outline at a fineness.
class ShapeOutline
{
public:
    ShapeOutline(const cv::Mat& ink, const InkOutline& shape)
        : ink_(ink)
        , shape_(shape)
    { }

    // The outline's steps along the pixel edges and where the ink's edge crosses each.
    void follow_edges(const EdgeLevels& levels)
    {
        steps_ = pixel_edge_steps(ink_, shape_.start, shape_.hole);
        points_ = crossings(steps_, levels);
    }

    // The outline along its pixel edges wherever a step's end corner lies in the area, as where
    // it met another outline: pixel-edge outlines never cross.
    void keep_to_pixel_edges_within(const cv::Rect& area)
    {
        if (kept_exact_.empty())
            kept_exact_.assign(steps_.size(), false);
        steps_by_end().for_each_within(area, [&](std::size_t i) {
            kept_exact_[i] = true;
            return true;
        });
    }

    // Whether the outline keeps to its pixel edges wherever a step's end corner lies in the area.
    bool keeps_to_pixel_edges_within(const cv::Rect& area)
    {
        bool keeps = true;
        steps_by_end().for_each_within(area, [&](std::size_t i) {
            keeps = !kept_exact_.empty() && kept_exact_[i];
            return keeps;
        });
        return keeps;
    }

    const std::vector<cv::Point2d>& points() const { return points_; }

    // Where the chain all round with no corner fixed is cut, so that its pieces can be found side
    // by side, each end a corner the chain keeps: in each run of STEPS_PER_PIECE steps, the point
    // whose nearest lattice point lies nearest the line through the points either side of it, so
    // that the cut falls where the outline runs straight through a lattice point.
    std::vector<ChainCorner> piece_ends() const
    {
        const std::size_t n = points_.size();
        const std::size_t pieces = std::max<std::size_t>(1, n / STEPS_PER_PIECE);
        std::vector<ChainCorner> ends;
        for (std::size_t piece = 0; piece < pieces; ++piece) {
            std::size_t anchor = piece * n / pieces;
            double nearest = std::numeric_limits<double>::infinity();
            const std::size_t reach = std::min(ANCHOR_REACH, n / 2);
            for (std::size_t i = piece * n / pieces; i < (piece + 1) * n / pieces; ++i) {
                const cv::Point2d before = points_[(i + n - reach) % n];
                const cv::Point2d along = points_[(i + reach) % n] - before;
                const cv::Point2d off
                    = cv::Point2d(nearest_lattice_point(points_[i], ink_.size())) - before;
                const double across = std::abs(along.x * off.y - along.y * off.x)
                    / std::max(std::hypot(along.x, along.y), 1e-9);
                if (across < nearest) {
                    nearest = across;
                    anchor = i;
                }
            }
            ends.push_back({ nearest_lattice_point(points_[anchor], ink_.size()), anchor });
        }
        return ends;
    }

    // The chain all round with no corner fixed, its pieces joined: where corners are fixed later,
    // the arcs between them keep its corners away from them.
    void set_free_chain(std::vector<ChainCorner> chain)
    {
        free_chain_ = std::move(chain);
        const std::size_t n = points_.size();
        free_chain_by_step_ = free_chain_;
        for (ChainCorner& corner : free_chain_by_step_)
            corner.point %= n;
        std::sort(free_chain_by_step_.begin(), free_chain_by_step_.end(),
            [](const ChainCorner& a, const ChainCorner& b) { return a.point < b.point; });
    }

    // The chain all round as a polygon: what the outline is where nothing is fixed.
    std::vector<cv::Point> free_polygon() const
    {
        std::vector<cv::Point> corners;
        corners.reserve(free_chain_.size());
        for (const ChainCorner& corner : free_chain_)
            corners.push_back(corner.corner);
        return without_straight_corners(corners);
    }

    std::vector<std::size_t> steps_between(std::size_t first, std::size_t last) const
    {
        std::vector<std::size_t> steps(last - first);
        std::iota(steps.begin(), steps.end(), first);
        return steps;
    }

    // Which of the steps a polygon gets wrong where it matters (as misplaced() below tells), for
    // checks made side by side.
    std::vector<std::size_t> misplaced(
        const Inside& inside, const std::vector<std::size_t>& which) const
    {
        return misplaced(inside, ThinParts(ink_), which);
    }

    // What the free polygon gets wrong, checked before the outline is smoothed: its first round
    // takes it as found.
    void set_first_check(std::vector<cv::Point> polygon, std::vector<std::size_t> broken)
    {
        first_check_ = FirstCheck { std::move(polygon), std::move(broken) };
    }

    std::vector<cv::Point> pixel_edges() const { return outline(ink_, shape_); }

    std::vector<cv::Point> smooth()
    {
        const std::size_t n = points_.size();
        const ThinParts thin(ink_);
        // Where a thin line or a narrow gap would change, the outline keeps to the lattice there,
        // as straight as it allows, and is smooth elsewhere: a wider stretch at each round. A
        // step the straightened stretch still gets wrong keeps its own pixel corner.
        std::vector<bool> exact = kept_exact_.empty() ? std::vector<bool>(n, false) : kept_exact_;
        std::vector<bool> forced = exact;
        const LatticeStretch lattice(steps_, points_, exact, thin, ink_.size());
        std::vector<cv::Point> checked; // the polygon the broken steps are those of
        std::vector<std::size_t> broken;
        std::optional<FirstCheck> first = std::exchange(first_check_, std::nullopt);
        for (std::size_t round = 0; round < MOST_ROUNDS; ++round) {
            const std::size_t reach = std::min(LONGEST_FORCED_REACH, std::size_t { 2 } << round);
            std::vector<cv::Point> polygon
                = polygon_through(fixed_corners(forced, lattice), forced);
            if (polygon.size() < 3) {
                broken = { 0 };
                checked.clear();
            } else {
                if (first && first->polygon == polygon)
                    broken = std::move(first->broken);
                else if (checked.empty() || steps_.size() < STEPS_CHECKED_AGAIN_IN_PART)
                    broken = misplaced(Inside(polygon), thin, all_steps());
                else
                    broken = misplaced_again(checked, polygon, broken, thin);
                first.reset();
                checked = polygon;
            }
            if (broken.empty())
                return starting_near_the_outlines_start(std::move(polygon));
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
    // The polygon from its corner nearest the corner where the outline's first step starts, so
    // that a document lists each outline from where the contour finder began it.
    std::vector<cv::Point> starting_near_the_outlines_start(std::vector<cv::Point> polygon) const
    {
        const cv::Point start = steps_.back().end;
        const auto distance = [&](cv::Point corner) {
            const cv::Point2d off(corner - start);
            return off.dot(off);
        };
        const auto first = std::min_element(polygon.begin(), polygon.end(),
            [&](cv::Point a, cv::Point b) { return distance(a) < distance(b); });
        std::rotate(polygon.begin(), first, polygon.end());
        return polygon;
    }

    // The polygon through the fixed corners: straight sides between the corners of one forced
    // stretch, and between stretches, or all round when none is forced, the cheapest chain of
    // lattice points near the crossings.
    std::vector<cv::Point> polygon_through(
        const std::vector<std::size_t>& fixed, const std::vector<bool>& forced)
    {
        if (fixed.empty())
            return free_polygon();
        const std::size_t n = points_.size();
        std::vector<cv::Point> polygon;
        for (std::size_t k = 0; k < fixed.size(); ++k) {
            const std::size_t from = fixed[k];
            const std::size_t to = k + 1 < fixed.size() ? fixed[k + 1] : fixed[0] + n;
            const bool within_stretch = forced[(from + 1) % n] && forced[to % n];
            if (within_stretch || to - from == 1)
                polygon.push_back(steps_[from].end);
            else
                append_arc(polygon, from, to);
        }
        return without_straight_corners(polygon);
    }

    // The corners from the fixed one at the end of step from up to the one at the end of step to:
    // the free chain's corners farther than REPAIRED_REACH steps from both, and chains found
    // between them and the fixed corners, so that a fixed corner costs work near it only.
    void append_arc(std::vector<cv::Point>& polygon, std::size_t from, std::size_t to)
    {
        const std::size_t n = points_.size();
        // The free chain's corners from the step after REPAIRED_REACH steps past from up to the
        // one REPAIRED_REACH steps before to, counted on from from, found by a search: an outline
        // fixed in many places asks for many arcs, each of which costs its own corners only.
        std::vector<ChainCorner> kept;
        const std::size_t first = from + REPAIRED_REACH + 1;
        if (!free_chain_by_step_.empty() && first + REPAIRED_REACH < to) {
            const std::size_t last = to - REPAIRED_REACH - 1;
            const auto start = std::lower_bound(free_chain_by_step_.begin(),
                free_chain_by_step_.end(), first % n,
                [](const ChainCorner& corner, std::size_t step) { return corner.point < step; });
            std::size_t at = static_cast<std::size_t>(start - free_chain_by_step_.begin());
            for (std::size_t k = 0; k < free_chain_by_step_.size(); ++k, ++at) {
                const ChainCorner& corner = free_chain_by_step_[at % free_chain_by_step_.size()];
                const std::size_t point = from + (corner.point + n - from % n) % n;
                // Past the arc's end, or round the outline to before its start.
                if (point > last || point < first)
                    break;
                kept.push_back({ corner.corner, point });
            }
        }
        const ChainCorner start { steps_[from].end, from };
        const ChainCorner end { steps_[to % n].end, to };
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
    void append_chain(std::vector<cv::Point>& polygon, ChainCorner from, ChainCorner to)
    {
        const std::array<long long, 6> key { static_cast<long long>(from.point),
            static_cast<long long>(to.point), from.corner.x, from.corner.y, to.corner.x,
            to.corner.y };
        auto found = chains_.find(key);
        if (found == chains_.end()) {
            std::vector<cv::Point> corners;
            for (const ChainCorner& corner :
                lattice_chain(points_, from.point, to.point, from.corner, to.corner, ink_.size()))
                corners.push_back(corner.corner);
            found = chains_.emplace(key, std::move(corners)).first;
        }
        polygon.insert(polygon.end(), found->second.begin(), found->second.end());
    }

    // The steps the polygon gets wrong where it matters: the pixel on either side of the step is
    // on the wrong side of the polygon, or on its edge, and it is a thin part of the ink or the
    // polygon joins or splits what it holds there. The polygon holds an outer outline's ink and a
    // hole's paper.
    std::vector<std::size_t> misplaced(
        const Inside& inside, const ThinParts& thin, const std::vector<std::size_t>& which) const
    {
        const Inside::Side ink_side = shape_.hole ? Inside::OUTSIDE : Inside::INSIDE;
        const Inside::Side paper_side = shape_.hole ? Inside::INSIDE : Inside::OUTSIDE;
        const auto in_picture = [&](cv::Point p) {
            return p.x >= 0 && p.y >= 0 && p.x < ink_.cols && p.y < ink_.rows;
        };
        // Whether turning the pixel over joins or splits what the polygon holds around it, its
        // neighbours on the polygon's edge taken as held or not; beyond the picture nothing is
        // shown.
        const auto joins_or_splits = [&](cv::Point p) {
            unsigned held = 0;
            unsigned on_edge = 0;
            for (std::size_t i = 0; i < AROUND.size(); ++i) {
                const cv::Point neighbour = p + AROUND[i];
                if (!in_picture(neighbour))
                    continue;
                const Inside::Side side = inside(neighbour);
                held |= static_cast<unsigned>(side == Inside::INSIDE) << i;
                on_edge |= static_cast<unsigned>(side == Inside::ON_EDGE) << i;
            }
            return !simple_turn(held, !shape_.hole) || !simple_turn(held | on_edge, !shape_.hole);
        };
        std::vector<std::size_t> lost;
        for (const std::size_t i : which) {
            const EdgeStep& step = steps_[i];
            const bool ink_wrong = inside(step.ink) != ink_side;
            const bool paper_wrong = in_picture(step.paper) && inside(step.paper) != paper_side;
            if ((ink_wrong && (thin.ink_pixel(step.ink) || joins_or_splits(step.ink)))
                || (paper_wrong && (thin.paper_pixel(step.paper) || joins_or_splits(step.paper))))
                lost.push_back(i);
        }
        return lost;
    }

    std::vector<std::size_t> all_steps() const { return steps_between(0, steps_.size()); }

    const StepsByEnd& steps_by_end()
    {
        if (!steps_by_end_)
            steps_by_end_.emplace(steps_);
        return *steps_by_end_;
    }

    const StepsByPlace& steps_by_place()
    {
        if (!steps_by_place_)
            steps_by_place_.emplace(steps_);
        return *steps_by_place_;
    }

    // The steps the polygon gets wrong, given those the polygon checked before it got wrong:
    // found again only near the sides the two do not share. Elsewhere every pixel lies as it did,
    // as the sides they do not share make closed loops, and a pixel outside a loop's box lies
    // inside both polygons or neither.
    std::vector<std::size_t> misplaced_again(const std::vector<cv::Point>& before,
        const std::vector<cv::Point>& polygon, const std::vector<std::size_t>& broken_before,
        const ThinParts& thin)
    {
        const std::vector<std::size_t> near
            = steps_by_place().within(changed_boxes(before, polygon));
        std::vector<std::size_t> broken;
        std::set_difference(broken_before.begin(), broken_before.end(), near.begin(), near.end(),
            std::back_inserter(broken));
        const std::vector<std::size_t> found = misplaced(Inside(polygon), thin, near);
        broken.insert(broken.end(), found.begin(), found.end());
        std::sort(broken.begin(), broken.end());
        return broken;
    }

    const cv::Mat& ink_;
    const InkOutline& shape_;
    std::vector<EdgeStep> steps_;
    std::vector<cv::Point2d> points_;
    std::vector<bool> kept_exact_; // steps kept on their pixel corners, none until one is
    std::vector<ChainCorner> free_chain_; // set before the outline is smoothed
    std::vector<ChainCorner> free_chain_by_step_; // its corners by their steps, modulo n
    std::optional<StepsByPlace> steps_by_place_; // made when first asked for
    std::optional<StepsByEnd> steps_by_end_; // made when first asked for
    struct FirstCheck
    {
        std::vector<cv::Point> polygon;
        std::vector<std::size_t> broken;
    };
    std::optional<FirstCheck> first_check_; // until the first round takes it
    // The chains found so far, by the points they start and end at and their two corners.
    std::map<std::array<long long, 6>, std::vector<cv::Point>> chains_;
};

// What tasks done side by side found, joined outline by outline in the tasks' order.
template <typename Task, typename Found>
std::vector<Found> joined_by_outline(
    std::size_t outlines, const std::vector<Task>& tasks, Found Task::*found)
{
    std::vector<Found> joined(outlines);
    for (const Task& task : tasks)
        joined[task.outline].insert(
            joined[task.outline].end(), (task.*found).begin(), (task.*found).end());
    return joined;
}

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
    for (const InkOutline& shape : shapes)
        outlines.emplace_back(ink, shape);
    // Most of the work is done side by side, and a failure reaches the caller as thrown: each
    // outline's crossings; the chains all round, in pieces; what they get wrong, in parts; then
    // each outline kept from breaking what the ink holds.
    const auto side_by_side = [](std::size_t count, const auto& work) {
        cv::parallel_for_(cv::Range(0, static_cast<int>(count)), [&](const cv::Range& range) {
            for (int k = range.start; k < range.end; ++k)
                work(static_cast<std::size_t>(k));
        });
    };
    side_by_side(outlines.size(), [&](std::size_t i) { outlines[i].follow_edges(levels); });

    struct Piece
    {
        std::size_t outline;
        ChainCorner from;
        ChainCorner to;
        std::vector<ChainCorner> corners;
    };
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        const std::vector<ChainCorner> ends = outlines[i].piece_ends();
        const std::size_t n = outlines[i].points().size();
        for (std::size_t k = 0; k < ends.size(); ++k) {
            const ChainCorner to = k + 1 < ends.size()
                ? ends[k + 1]
                : ChainCorner { ends[0].corner, ends[0].point + n };
            pieces.push_back({ i, ends[k], to, {} });
        }
    }
    side_by_side(pieces.size(), [&](std::size_t k) {
        Piece& piece = pieces[k];
        piece.corners = lattice_chain(outlines[piece.outline].points(), piece.from.point,
            piece.to.point, piece.from.corner, piece.to.corner, ink.size());
    });
    std::vector<std::vector<ChainCorner>> chains
        = joined_by_outline(outlines.size(), pieces, &Piece::corners);
    for (std::size_t i = 0; i < outlines.size(); ++i)
        outlines[i].set_free_chain(std::move(chains[i]));

    struct Part
    {
        std::size_t outline;
        std::size_t first_step;
        std::size_t last_step; // one past
        std::vector<std::size_t> broken;
    };
    std::vector<std::vector<cv::Point>> free_polygons;
    std::vector<std::optional<Inside>> insides(outlines.size());
    std::vector<Part> parts;
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        free_polygons.push_back(outlines[i].free_polygon());
        if (free_polygons[i].size() < 3)
            continue;
        insides[i].emplace(free_polygons[i]);
        const std::size_t n = outlines[i].points().size();
        for (std::size_t first = 0; first < n; first += STEPS_PER_PIECE)
            parts.push_back({ i, first, std::min(n, first + STEPS_PER_PIECE), {} });
    }
    side_by_side(parts.size(), [&](std::size_t k) {
        Part& part = parts[k];
        const ShapeOutline& outline = outlines[part.outline];
        part.broken = outline.misplaced(
            *insides[part.outline], outline.steps_between(part.first_step, part.last_step));
    });
    std::vector<std::vector<std::size_t>> broken
        = joined_by_outline(outlines.size(), parts, &Part::broken);
    for (std::size_t i = 0; i < outlines.size(); ++i)
        if (insides[i])
            outlines[i].set_first_check(std::move(free_polygons[i]), std::move(broken[i]));

    polygons.resize(outlines.size());
    side_by_side(outlines.size(), [&](std::size_t i) { polygons[i] = outlines[i].smooth(); });
    // Where outlines meet, each keeps to its pixel edges around the place, over a wider area at
    // each round, and at last all round: pixel-edge outlines never cross (they may touch at a
    // corner, which changes nothing of what the even-odd rule fills).
    // Each round looks only at the meetings of the outlines it changed: the others' meetings
    // were settled before.
    std::vector<int> rounds(shapes.size(), 0);
    std::vector<bool> on_pixel_edges(shapes.size(), false);
    std::vector<bool> redone(shapes.size(), true);
    std::size_t smoothing_budget = STEPS_SMOOTHED_AGAIN_BEYOND_ALL;
    for (const ShapeOutline& outline : outlines)
        smoothing_budget += outline.points().size();
    std::size_t smoothed_again = 0;
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<bool> redo(shapes.size(), false);
        for (const Meeting& meeting : meetings(polygons, ink.size(), redone)) {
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
        // The outlines to redo, side by side: each one's rounds are its own.
        std::vector<std::size_t> redoing;
        std::size_t smoothing = 0;
        for (std::size_t i = 0; i < shapes.size(); ++i)
            if (redo[i]) {
                redoing.push_back(i);
                on_pixel_edges[i] = ++rounds[i] > MOST_MEETING_ROUNDS;
                if (!on_pixel_edges[i])
                    smoothing += outlines[i].points().size();
            }
        smoothed_again += smoothing;
        if (smoothed_again > smoothing_budget)
            for (const std::size_t i : redoing)
                on_pixel_edges[i] = true;
        changed = !redoing.empty();
        side_by_side(redoing.size(), [&](std::size_t k) {
            const std::size_t i = redoing[k];
            polygons[i] = on_pixel_edges[i] ? outlines[i].pixel_edges() : outlines[i].smooth();
        });
        redone = std::move(redo);
    }
    return polygons;
}

} // namespace plumvera
