#pragma once

#include <opencv2/core.hpp>

namespace plumvera {

// Pictures with transparency, as signature pads and document tools export them, often store black
// (0, 0, 0) under the transparent paper: its colour means nothing, only the alpha does.

// True when the alpha channel (the fourth of blue, green, red, alpha) leaves some pixel not wholly
// opaque and some not wholly transparent: a channel that hides every pixel is a writer's unused
// byte (as in many 32-bit BMP files), not a picture nobody could see.
bool has_transparency(const cv::Mat& bgra);

// The picture laid on white paper: each level alpha x colour + (1 - alpha) x white, rounded, as
// 8-bit red, green and blue. Takes 8 or 16 bits or floating point (0 to 1) per channel.
cv::Mat on_white_paper(const cv::Mat& bgra);

} // namespace plumvera
