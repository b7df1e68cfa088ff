#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace plumvera::testing {

// 8-bit RGB to 8-bit gray with the BT.601 luma weights (0.299 R + 0.587 G + 0.114 B), as the
// program's reading road turns a colour picture gray.
inline cv::Mat to_gray(const cv::Mat& rgb)
{
    CV_Assert(rgb.type() == CV_8UC3);
    cv::Mat gray;
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
    return gray;
}

} // namespace plumvera::testing
