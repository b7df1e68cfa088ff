#pragma once

// One shape's outline, smoothed in rounds: where the polygon would change what the ink holds,
// that stretch keeps to the lattice, a wider one at each round.

#include "edge_crossings.h"
#include "free_chain.h"
#include "step_index.h"
#include "straightest_polygon.h"

#include "trace/digital_topology.h"
#include "trace/lattice_chain.h"
#include "trace/pixel_outline.h"
#include "trace/polygon_checks.h"

#include <opencv2/core.hpp>

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <vector>

namespace plumvera {

// One shape's outline: its edges and its free chain, found before, and what it has worked out
// so far, which the rounds where outlines meet ask for again.
class ShapeOutline
{
public:
    // The shape of the ink (255 ink), its edges, its free chain and the steps the chain's polygon
    // gets wrong (none where the polygon has fewer than three corners).
    ShapeOutline(const cv::Mat& ink, const InkOutline& shape, OutlineEdges edges,
        FreeChain free_chain, std::optional<std::vector<std::size_t>> misplaced_on_free_chain);

    // The outline as smooth as the ink allows, its steps held at least as given (all free when
    // none are given): where a thin line or a narrow gap would change, the outline keeps to the
    // lattice there, as straight as it allows, and is smooth elsewhere; along its pixel edges
    // when no round keeps what the ink holds.
    std::vector<cv::Point> smooth(const std::vector<StepHold>& holds);

    // The outline along its pixel edges all round.
    std::vector<cv::Point> pixel_edges() const { return outline(ink_, shape_); }

    std::size_t steps() const { return edges_.steps.size(); }

    // The steps by their end corners, made when first asked for.
    const StepsByEnd& steps_by_end();

private:
    std::vector<cv::Point> starting_near_the_outlines_start(std::vector<cv::Point> polygon) const;
    std::vector<cv::Point> polygon_through(
        const std::vector<std::size_t>& fixed, const std::vector<StepHold>& holds);
    void append_arc(std::vector<cv::Point>& polygon, std::size_t from, std::size_t to);
    void append_chain(std::vector<cv::Point>& polygon, ChainCorner from, ChainCorner to);
    std::vector<std::size_t> misplaced(
        const Inside& inside, const ThinParts& thin, const std::vector<std::size_t>& which) const;
    std::vector<std::size_t> misplaced_again(const std::vector<cv::Point>& before,
        const std::vector<cv::Point>& polygon, const std::vector<std::size_t>& misplaced_before,
        const ThinParts& thin);
    const StepsByPlace& steps_by_place();

    const cv::Mat& ink_;
    const InkOutline& shape_;
    OutlineEdges edges_;
    FreeChain free_chain_;
    std::optional<std::vector<std::size_t>> misplaced_on_free_chain_;
    // What the rounds have worked out, kept for the rounds after them.
    std::optional<StepsByPlace> steps_by_place_; // made when first asked for
    std::optional<StepsByEnd> steps_by_end_; // made when first asked for
    // The chains found so far, by the points they start and end at and their two corners.
    std::map<std::array<long long, 6>, std::vector<cv::Point>> chains_;
};

} // namespace plumvera
