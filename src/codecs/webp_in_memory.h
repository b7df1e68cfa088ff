#pragma once

#include "codecs/codecs_interface.h"

#include <opencv2/core.hpp>

#include <cstddef>

namespace plumvera::codecs {

// True for the bytes of a WebP file: "RIFF", a length, "WEBP".
bool is_webp(const unsigned char* bytes, std::size_t size);

// Decodes a WebP held in memory with libwebp, as OpenCV's reader decodes it (the same calls and
// settings): 8-bit blue, green, red, and alpha in Mode UNCHANGED when the file has one. Unlike
// OpenCV's reader it tells why it failed: NO_MEMORY when the decoder's own buffers could not be
// had (a lossless stream is first decoded whole, 4 bytes a pixel), FAILED for an animation,
// UNREADABLE for data it cannot decode.
Status read_webp_in_memory(
    const unsigned char* bytes, std::size_t size, Mode mode, cv::Mat& decoded);

} // namespace plumvera::codecs
