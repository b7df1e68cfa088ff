#pragma once

#include "codecs/codecs_interface.h"

#include <opencv2/core.hpp>

#include <cstddef>

namespace plumvera::codecs {

// True for bytes libheif takes for a HEIF file it can read (HEIC, HEIF).
bool is_heif_file(const unsigned char* bytes, std::size_t size);

// Decodes a HEIF file's primary picture with libheif into *decoded: 8-bit blue, green, red, and
// with Mode UNCHANGED its alpha when it has one (an alpha that multiplies the colours laid on
// white here, as a TIFF's is). Turned and mirrored as the file's own transforms ask, once; an
// EXIF orientation beside them is left alone, as every viewer leaves it. A picture whose declared
// size is missing, or over OpenCV's pixel limit (OPENCV_IO_MAX_IMAGE_PIXELS, which the programs
// set to their own), is refused before decoding. Returns the call's Status.
int decode_heif(const unsigned char* bytes, std::size_t size, Mode mode, cv::Mat& decoded);

} // namespace plumvera::codecs
