#pragma once

#include "byte_reading.h"

#include <opencv2/core.hpp>

#include <optional>

namespace plumvera {

// Cameras store the sensor's pixels as they come and tag the file with how to turn them for
// viewing: the EXIF orientation, 1 (as stored) to 8, four of them mirrored. Each format keeps its
// EXIF data in its own place (picture_formats.h finds it); the data is read here.

// The orientation entry of an EXIF block's first directory, with the "Exif" and two zero bytes
// that JPEG puts before it or without them, as PNG and WebP writers differ on it. None when there
// is none, or it is not the one SHORT the standard gives.
std::optional<int> orientation_in_exif(Bytes exif);

// The stored pixels turned and mirrored as the orientation asks, so that they stand upright.
cv::Mat upright(cv::Mat stored, int orientation);

} // namespace plumvera
