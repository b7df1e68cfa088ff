#pragma once

// Which specks of ink and pinholes of paper the tracer leaves out, and the ink it traces once they
// are gone: the grain of the paper and the skips of the pen are not strokes.

#include "trace/pixel_outline.h"

#include <opencv2/core.hpp>

#include <vector>

namespace plumvera {

// The ink of a gray picture with its specks taken away and its pinholes filled, and the outlines
// of every shape and hole that is left.
struct CleanedInk
{
    cv::Mat ink;
    std::vector<InkOutline> outlines;
};

// The ink (levels below 128), its ragged edges smoothed, less the specks and pinholes smaller
// than the smallest shape the tracer keeps.
CleanedInk clean_ink(const cv::Mat& gray);

// Turns over the shapes and holes too small to trace (smaller than area_limit), so that the ink
// shows what the path holds: a shape left out is paper, a hole left out is ink, as the path's
// outline round it fills it. Inner ones go first: a speck inside a hole left out turns to paper
// before the hole is filled, and its pixels fill with the hole's.
void leave_out_small_shapes(
    cv::Mat& ink, const std::vector<InkOutline>& outlines, double area_limit);

} // namespace plumvera
