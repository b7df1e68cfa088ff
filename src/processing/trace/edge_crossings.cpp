// Each outline's edges, in the order follow_edges() finds them:
//  1. edge levels: the paper's median level, which the ink's darkness is measured from;
//  2. steps: the outline's pixel edges, walked from where the contour finder began it;
//  3. crossings: where the ink's edge crosses each pixel edge: in a thin stroke where the
//     stroke's own darkness puts it, half the bitmap's width from its middle; in a wider one from
//     the ink's share of the pixels across the edge; on the border where the ink reaches it.
#include "edge_crossings.h"

#include "side_by_side.h"

#include "core/histogram.h"
#include "trace/digital_topology.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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
// Where a crossing lies on the pixel edge, from the ink pixel's centre towards the paper's.
constexpr double PIXEL_EDGE = 0.5;
// Enough of the picture to find the paper's median level; larger pictures are sampled.
constexpr double SAMPLED_PIXELS = 250000;
// Strokes this many pixels across or down, or fewer, have their edge at their own level: a
// stroke three pixels wide runs four across where it slants.
constexpr int LOCAL_CUT_RUN = THIN_STROKE + 1;
// A wider stroke's run holds the ink's window and the stroke's body behind its edge pixel.
static_assert(SHARE_INTO_INK < LOCAL_CUT_RUN && STROKE_BODY < LOCAL_CUT_RUN);

// The middle level of a histogram, or otherwise when it counts nothing.
float median(const Histogram& histogram, float otherwise)
{
    const bool empty = std::all_of(
        histogram.begin(), histogram.end(), [](std::uint64_t count) { return count == 0; });
    return empty ? otherwise : percentile(histogram, 50.0f);
}

bool in_picture(const EdgeLevels& levels, cv::Point pixel)
{
    return pixel.x >= 0 && pixel.y >= 0 && pixel.x < levels.gray.cols && pixel.y < levels.gray.rows;
}

float level(const EdgeLevels& levels, cv::Point pixel)
{
    return levels.gray.at<std::uint8_t>(pixel);
}

bool is_ink(const EdgeLevels& levels, cv::Point pixel)
{
    return in_picture(levels, pixel) && levels.ink.at<std::uint8_t>(pixel) != 0;
}

// How many ink pixels run from a pixel on in one direction, counted up to LOCAL_CUT_RUN + 1.
int ink_run(const EdgeLevels& levels, cv::Point from, cv::Point direction)
{
    int run = 0;
    for (cv::Point pixel = from; run <= LOCAL_CUT_RUN && is_ink(levels, pixel); pixel += direction)
        ++run;
    return run;
}

// The middle of a thin stroke's darkness across it, counted in pixels from its first ink pixel
// (the one after paper_before along inward): the darkness below the paper's level of its run
// pixels and of the paper pixel on each side, weighted by position.
double darkness_centre(const EdgeLevels& levels, cv::Point paper_before, cv::Point inward, int run)
{
    double weights = 0;
    double moments = 0;
    for (int k = -1; k <= run; ++k) {
        const cv::Point pixel = paper_before + (k + 1) * inward;
        if (!in_picture(levels, pixel))
            continue;
        const double darkness = std::max(0.0f, levels.paper_level - level(levels, pixel));
        weights += darkness;
        moments += k * darkness;
    }
    return weights > 0 ? moments / weights : (run - 1) / 2.0;
}

// Where the edge of a stroke more than LOCAL_CUT_RUN pixels across lies on the line from its edge
// pixel's centre (0) to the centre of the paper pixel beyond it along outward (1): the ink's
// share of a window of pixels across the edge. Blur and sharpening move darkness between
// neighbours but keep its sum, so the window's darkness, measured from the paper's level to the
// stroke's own (the three pixels behind its edge pixel), is the length of the window the ink
// covers, whatever the edge's profile; a ballpoint's lighter stretches keep their width.
double edge_by_ink_share(const EdgeLevels& levels, cv::Point edge_pixel, cv::Point outward)
{
    double stroke_level = 0;
    for (int k = 1; k <= STROKE_BODY; ++k)
        stroke_level += level(levels, edge_pixel - k * outward);
    stroke_level /= STROKE_BODY;
    const double contrast = std::max(1.0, levels.paper_level - stroke_level);
    double covered = 0;
    for (int k = 0; k <= SHARE_INTO_INK; ++k)
        covered += (levels.paper_level - level(levels, edge_pixel - k * outward)) / contrast;
    cv::Point pixel = edge_pixel + outward;
    for (int k = 0; k <= SHARE_INTO_PAPER && in_picture(levels, pixel) && !is_ink(levels, pixel);
         ++k) {
        covered += (levels.paper_level - level(levels, pixel)) / contrast;
        pixel += outward;
    }
    // The window begins half a pixel behind the centre of its deepest ink pixel.
    return std::clamp(covered - SHARE_INTO_INK - 0.5, HELD_FROM_CENTRE, 1.0 - HELD_FROM_CENTRE);
}

} // namespace

EdgeLevels edge_levels(const cv::Mat& gray, const cv::Mat& ink)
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
    return { gray, ink, median(paper_levels, 255.0f) };
}

std::vector<cv::Point2d> crossings(const std::vector<EdgeStep>& steps, const EdgeLevels& levels)
{
    std::vector<cv::Point2d> points;
    points.reserve(steps.size());
    for (const EdgeStep& step : steps) {
        const cv::Point inward = step.ink - step.paper;
        double t = PIXEL_EDGE;
        if (in_picture(levels, step.paper)) {
            const int run = ink_run(levels, step.ink, inward);
            if (run <= LOCAL_CUT_RUN) {
                const double centre = darkness_centre(levels, step.paper, inward, run);
                t = std::clamp(run / 2.0 - centre, HELD_FROM_CENTRE, 1.0 - HELD_FROM_CENTRE);
            } else {
                t = edge_by_ink_share(levels, step.ink, -inward);
            }
        }
        points.emplace_back(step.ink.x + 0.5 + t * (step.paper.x - step.ink.x),
            step.ink.y + 0.5 + t * (step.paper.y - step.ink.y));
    }
    return points;
}

std::vector<OutlineEdges> follow_edges(
    const std::vector<InkOutline>& shapes, const EdgeLevels& levels)
{
    std::vector<OutlineEdges> edges(shapes.size());
    side_by_side(shapes.size(), [&](std::size_t i) {
        edges[i].steps = pixel_edge_steps(levels.ink, shapes[i].start, shapes[i].hole);
        edges[i].points = crossings(edges[i].steps, levels);
    });
    return edges;
}

} // namespace plumvera
