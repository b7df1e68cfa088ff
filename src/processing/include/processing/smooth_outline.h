#pragma once

#include "processing/pixel_outline.h"

#include <opencv2/core.hpp>

#include <vector>

namespace plumvera {

// The outlines of the given shapes of cleaned ink (255 ink) as polygons with whole-number
// vertices within the picture, one per shape and in its order, whose edges run where the ink
// turns to paper in the gray picture the ink came from, between the pixel centres, instead of
// along a staircase of pixel corners: smooth at any size, and with a half to a third of the
// vertices.
//
// The edge is cut at the level halfway between the median gray of the ink and of the paper
// (limited to 128..250), every sample held on the side the cleaned ink puts it, so that before
// rounding a pixel centre lies inside an outline exactly when the ink says so; in a stroke up to
// THIN_STROKE pixels across, at the stroke's own level, half the bitmap's width either side of
// the middle of its darkness. Each outline is then simplified within half a pixel, its pieces
// fitted with straight lines, and rounded. Filled together by the even-odd rule, the outlines hold
// the same shapes and holes as the ink: where rounding would break a thin line, close a narrow
// gap, or join, split, make or lose a shape, that stretch keeps to the lattice as the straightest
// polygon through its pixel corners (the fewest sides within half a pixel of the pixel edges,
// every pixel beside them on its side). No outline crosses itself or another: where two would
// meet, both keep to their pixel edges around the place, and at last all round.
std::vector<std::vector<cv::Point>> smooth_outlines(
    const cv::Mat& gray, const cv::Mat& ink, const std::vector<InkOutline>& shapes);

} // namespace plumvera
