#pragma once

// Where smoothed outlines meet, themselves or each other.

#include "shape_outline.h"

#include <opencv2/core.hpp>

#include <vector>

namespace plumvera {

// The polygons (one for each outline, smoothed) kept from meeting: where outlines meet, each keeps
// to its pixel edges around the place, over a wider area at each round, and at last all round
// (at once where the rounds would smooth more than the outlines' whole length again).
// Pixel-edge outlines never cross: they may touch at a corner, which changes nothing of what the
// even-odd rule fills. size is the picture's.
void keep_apart_where_they_meet(std::vector<ShapeOutline>& outlines,
    std::vector<std::vector<cv::Point>>& polygons, cv::Size size);

} // namespace plumvera
