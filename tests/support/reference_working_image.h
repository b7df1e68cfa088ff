#pragma once

#include <opencv2/core.hpp>

namespace plumvera::testing {

// The working image built the plain way, one whole-image step after another with fresh images,
// as the steps are described: gray, brightness, contrast around the mean, unsharp mask. The fast
// route in the library must match it bit for bit.
cv::Mat reference_working_image(const cv::Mat& rgb, int brightness, int contrast);

} // namespace plumvera::testing
