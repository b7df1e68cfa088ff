#pragma once

// What a BMP file says of itself before any pixel is decoded.

#include "byte_reading.h"
#include "picture_formats.h"

#include <opencv2/core.hpp>

#include <optional>

namespace plumvera {

// Run-length coding: 255 pixels in 2 bytes.
inline constexpr long long BMP_MOST_PIXELS_PER_BYTE = 1'024;

bool is_bmp(Bytes bytes);

std::optional<cv::Size> bmp_size(Bytes bytes);

// Its size, and the decoder's blue, green, red and alpha for each pixel.
DeclaredPicture declared_bmp(Bytes bytes);

} // namespace plumvera
