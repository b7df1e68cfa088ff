#pragma once

// Each outline's steps along its pixel edges, and where the ink's edge crosses them, placed from
// the gray picture the ink came from.

#include "trace/pixel_outline.h"

#include <opencv2/core.hpp>

#include <vector>

namespace plumvera {

// The levels the outline's edge is placed from: the traced picture's, against the paper's own.
struct EdgeLevels
{
    const cv::Mat& gray; // the traced picture
    const cv::Mat& ink; // its cleaned ink (non-zero)
    float paper_level = 255.0f; // the paper's median level
};

// The picture's levels with the paper's median level, taken over a sample of its paper pixels.
EdgeLevels edge_levels(const cv::Mat& gray, const cv::Mat& ink);

// Where the ink's edge crosses each step's line from its ink pixel's centre to its paper pixel's,
// one crossing a step. A stroke at most THIN_STROKE pixels across never reaches the ink's own
// levels: there the edge lies at the stroke's own level, half the width the bitmap shows from the
// stroke's centre, the middle of its darkness across (a local cut). The stroke keeps the bitmap's
// width while its edge follows the ink between the pixels. A wider stroke's edge lies where the
// ink's share of the pixels across it puts it. At the picture's border the ink reaches the
// border.
std::vector<cv::Point2d> crossings(const std::vector<EdgeStep>& steps, const EdgeLevels& levels);

// One outline's steps along its pixel edges and where the ink's edge crosses each.
struct OutlineEdges
{
    std::vector<EdgeStep> steps;
    std::vector<cv::Point2d> points; // the crossings, one a step
};

// The edges of the given shapes of the ink, one for each and in their order, followed side by
// side.
std::vector<OutlineEdges> follow_edges(
    const std::vector<InkOutline>& shapes, const EdgeLevels& levels);

} // namespace plumvera
