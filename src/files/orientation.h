#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <span>

namespace plumvera {

// Cameras store the sensor's pixels as they come and tag the file with how to turn them for
// viewing: the EXIF orientation, 1 (as stored) to 8, four of them mirrored.

// The orientation a picture file asks its reader to apply: from a JPEG's EXIF segment, a PNG's eXIf
// chunk or a WebP's EXIF chunk. 1 when there is none, or it is damaged or out of range, and for a
// TIFF, whose decoder applies its own tag.
int stored_orientation(std::span<const std::uint8_t> bytes);

// The stored pixels turned and mirrored as the orientation asks, so that they stand upright.
cv::Mat upright(cv::Mat stored, int orientation);

} // namespace plumvera
