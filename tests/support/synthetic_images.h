#pragma once

#include <opencv2/core.hpp>

namespace plumvera::testing {

// A phone photo of a signature on paper: uneven light, sensor noise, pen strokes of varying
// width with loops and holes, and a faint printed line. 8-bit RGB.
cv::Mat signature_photo(int width, int height, unsigned seed = 1);

// Random 8-bit RGB pixels.
cv::Mat random_rgb(int width, int height, unsigned seed);

} // namespace plumvera::testing
