#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <optional>
#include <span>

namespace plumvera {

// Decodes a baseline or progressive JPEG with the system's libjpeg straight into 8-bit RGB,
// pixel for pixel as OpenCV's decoder gives it (the same library, settings and colour
// conversion), but without loading OpenCV's image codecs and their hundred-odd libraries, and
// without a colour swap. None for what it leaves to OpenCV: CMYK files, motion-JPEG frames
// without their own tables, and anything it cannot decode. Its messages go nowhere. Throws
// ImageError for data that ends before the picture does, which libjpeg would fill with gray. The
// bytes have passed check_before_decoding as a JPEG.
std::optional<cv::Mat> decode_jpeg_rgb(std::span<const std::uint8_t> bytes);

// The same JPEG's gray levels alone, for a file stored as YCbCr or gray (nearly every photo): the
// stored luma, decoded without the colour channels, their upsampling or any colour conversion.
// JFIF's luma is 0.299 R + 0.587 G + 0.114 B of the colours the camera saw, the program's own
// gray, within a level or so of the gray of the decoded colours. None for other colour spaces
// and for what decode_jpeg_rgb leaves to OpenCV.
std::optional<cv::Mat> decode_jpeg_gray(std::span<const std::uint8_t> bytes);

} // namespace plumvera
