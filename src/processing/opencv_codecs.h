#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace plumvera {

// OpenCV's image codecs, reached through here only. On Linux their library is loaded on first
// use: Debian's build of it pulls in about 140 libraries, whose loading took most of the time of
// a whole batch run and of the window's start-up, and a JPEG photo needs none of them.
cv::Mat opencv_imdecode(const cv::Mat& encoded, int flags);
bool opencv_encode_png(const cv::Mat& image, std::vector<std::uint8_t>& bytes);

} // namespace plumvera
