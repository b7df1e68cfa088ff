#pragma once

#include <opencv2/core.hpp>

namespace plumvera {

// Smooths the ragged edges of a mask of ink (255 ink, 0 paper) once, in place, without changing
// what it holds: a pixel turns over only where it sticks out of its kind as a bump or a notch
// (most of its eight neighbours are of the other kind, its own lie side by side on one side) and
// its turning joins, splits, opens or closes nothing (a simple pixel). The bumps and notches of a
// noisy stroke's edge go; hairlines, strokes joined at a corner and stroke ends stay, as their
// pixels have their own kind on two sides or on one only. Beyond the mask lies paper.
void smooth_ragged_edges(cv::Mat& ink);

} // namespace plumvera
