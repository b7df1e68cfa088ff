// Outlines that run where the ink's edge runs, in the order smooth_outlines() makes them:
//  1. edges (edge_crossings.h): each outline's steps along its pixel edges, and where the ink's
//     edge crosses each, placed from the paper's median level;
//  2. free chains (free_chain.h): all round each outline, the cheapest chain of lattice points
//     near the crossings whose sides keep within half a pixel of them (lattice_chain.h);
//  3. misplaced steps (misplaced_steps.h): where the free chain puts a pixel on the wrong side and
//     a thin part (digital_topology.h) or what the polygon holds changes there;
//  4. smoothing (shape_outline.h): around each misplaced step the outline keeps to the lattice, a
//     wider stretch at each round, drawn as the straightest polygon through its pixel corners
//     (straightest_polygon.h); a step the straightened stretch still gets wrong keeps its own
//     corners; each round checks again only near what it changed (step_index.h);
//  5. meetings (outline_meetings.h): where outlines meet (polygon_checks.h), each keeps to its
//     pixel edges around the place, a wider area at each round, and at last all round.
// Each stage does its work side by side, outline by outline or in pieces of long outlines.
#include "trace/smooth_outline.h"

#include "edge_crossings.h"
#include "free_chain.h"
#include "misplaced_steps.h"
#include "outline_meetings.h"
#include "shape_outline.h"
#include "side_by_side.h"

#include <optional>
#include <utility>

namespace plumvera {

namespace {

// The outlines of the shapes, each with what the stages before smoothing found of it.
std::vector<ShapeOutline> shape_outlines(const cv::Mat& ink, const std::vector<InkOutline>& shapes,
    std::vector<OutlineEdges> edges, std::vector<FreeChain> free_chains,
    std::vector<std::optional<std::vector<std::size_t>>> misplaced)
{
    std::vector<ShapeOutline> outlines;
    outlines.reserve(shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i)
        outlines.emplace_back(ink, shapes[i], std::move(edges[i]), std::move(free_chains[i]),
            std::move(misplaced[i]));
    return outlines;
}

// Each outline smoothed with no step held beforehand, side by side.
std::vector<std::vector<cv::Point>> smoothed(std::vector<ShapeOutline>& outlines)
{
    std::vector<std::vector<cv::Point>> polygons(outlines.size());
    side_by_side(outlines.size(), [&](std::size_t i) { polygons[i] = outlines[i].smooth({}); });
    return polygons;
}

} // namespace

std::vector<std::vector<cv::Point>> smooth_outlines(
    const cv::Mat& gray, const cv::Mat& ink, const std::vector<InkOutline>& shapes)
{
    CV_Assert(gray.type() == CV_8UC1 && ink.type() == CV_8UC1 && gray.size() == ink.size());
    const EdgeLevels levels = edge_levels(gray, ink);
    std::vector<OutlineEdges> edges = follow_edges(shapes, levels);
    std::vector<FreeChain> free_chains = find_free_chains(edges, ink.size());
    std::vector<std::optional<std::vector<std::size_t>>> misplaced
        = misplaced_on_free_polygons(ink, shapes, edges, free_chains);
    std::vector<ShapeOutline> outlines = shape_outlines(
        ink, shapes, std::move(edges), std::move(free_chains), std::move(misplaced));
    std::vector<std::vector<cv::Point>> polygons = smoothed(outlines);
    keep_apart_where_they_meet(outlines, polygons, ink.size());
    return polygons;
}

} // namespace plumvera
