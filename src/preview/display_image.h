#pragma once

#include <opencv2/core.hpp>

namespace plumvera {

// A copy of the image at the given size for showing on screen, of Lanczos quality: a large
// reduction is first made by a whole factor with area averaging, then finished with Lanczos.
cv::Mat resize_for_display(const cv::Mat& image, cv::Size size);

// A copy scaled to the given height with a Lanczos filter, its width in proportion, truncated.
cv::Mat scale_to_height(const cv::Mat& image, int height);

} // namespace plumvera
