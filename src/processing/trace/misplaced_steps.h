#pragma once

// The steps of an outline that a polygon drawn for it gets wrong where it matters.

#include "edge_crossings.h"
#include "free_chain.h"

#include "trace/digital_topology.h"
#include "trace/pixel_outline.h"
#include "trace/polygon_checks.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <optional>
#include <vector>

namespace plumvera {

// Which of the given steps of an outline (which, in their order) a polygon gets wrong where it
// matters, inside telling where each pixel lies against it: the pixel on either side of the step
// is on the wrong side of the polygon, or on its edge, and it is a thin part of the ink or the
// polygon joins or splits what it holds there. The polygon holds an outer outline's ink and a
// hole's paper; size is the picture's.
std::vector<std::size_t> misplaced_steps(const std::vector<EdgeStep>& steps, bool hole,
    cv::Size size, const Inside& inside, const ThinParts& thin,
    const std::vector<std::size_t>& which);

// The steps first up to last (one past).
std::vector<std::size_t> steps_between(std::size_t first, std::size_t last);

// The steps each outline's free polygon gets wrong, in order, checked in parts side by side: the
// first round of smoothing takes them as found. None for a polygon of fewer than three corners,
// which the rounds do not check.
std::vector<std::optional<std::vector<std::size_t>>> misplaced_on_free_polygons(const cv::Mat& ink,
    const std::vector<InkOutline>& shapes, const std::vector<OutlineEdges>& edges,
    const std::vector<FreeChain>& free_chains);

} // namespace plumvera
