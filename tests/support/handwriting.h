#pragma once

#include <opencv2/core.hpp>

namespace plumvera::testing {

// A handwritten-looking signature in black on a white 8-bit gray page: one long joined cursive
// line full of loops, a letter o with its hole, and two i-dots, drawn with an anti-aliased pen
// stroke_width pixels wide. scale enlarges the page and the drawing, not the pen.
// magnification draws the very same page supersampled, pen included: the area of pixel (x, y)
// of the plain drawing is pixels m*x .. m*x+m-1 across and down in the magnified one.
cv::Mat handwriting(int stroke_width, double scale = 1.0, int magnification = 1);

} // namespace plumvera::testing
