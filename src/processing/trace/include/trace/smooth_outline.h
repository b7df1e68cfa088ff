#pragma once

#include "trace/pixel_outline.h"

#include <opencv2/core.hpp>

#include <vector>

namespace plumvera {

// The outlines of the given shapes of cleaned ink (255 ink) as polygons with whole-number
// vertices within the picture, one per shape and in its order, whose edges run where the ink
// turns to paper in the gray picture the ink came from, between the pixel centres, instead of
// along a staircase of pixel corners: smooth at any size, and with a half to a third of the
// vertices.
//
// Where the outline crosses a pixel edge, the ink's share of the pixels across the edge places
// it: their darkness, measured from the paper's median level to the stroke's own, is the length
// the ink covers, whatever blur and sharpening made of the edge; in a stroke up to THIN_STROKE
// pixels across, the stroke's own level places it, half the bitmap's width either side of the
// middle of its darkness. Each crossing is held between its two pixels' centres, so that a pixel
// centre lies inside the crossings exactly when the ink says so. The corners are then the
// cheapest chain of lattice points near the crossings whose sides pass within half a pixel of
// them, a side costing as much as crossings half a square pixel off it (lattice_chain.h): few
// sides, on the ink's edge. Filled together by the even-odd rule, the outlines hold the same
// shapes and holes as the ink: where the chain would break a thin line, close a narrow gap, or
// join, split, make or lose a shape, that stretch keeps to the lattice as the straightest polygon
// through its pixel corners (the fewest sides within half a pixel of the pixel edges, every pixel
// beside them on its side). No outline crosses itself or another: where two would
// meet, both keep to their pixel edges around the place, and at last all round.
std::vector<std::vector<cv::Point>> smooth_outlines(
    const cv::Mat& gray, const cv::Mat& ink, const std::vector<InkOutline>& shapes);

} // namespace plumvera
