#pragma once

#include <opencv2/core.hpp>

namespace plumvera {

// The mean of each factor x factor block of a gray image, rounded: OpenCV's area reduction for a
// whole factor, but in one banded pass over the rows on every core; the fewer than factor columns
// and rows left over at the right and bottom edges are left out. A preview of a 48-megapixel
// photo reads 48 MB here on every slider change.
cv::Mat average_blocks(const cv::Mat& gray, int factor);

} // namespace plumvera
