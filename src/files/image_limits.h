#pragma once

#include <cstdint>

namespace plumvera {

// The largest picture the reader decodes: 400 megapixels, twice a 200-megapixel phone sensor's
// photo, a third of OpenCV's own limit. OPENCV_IO_MAX_IMAGE_PIXELS in the environment may lower
// it (the fuzz run does), never raise it.
long long image_pixel_limit();

// A file the reader takes at most: OpenCV decodes from a buffer whose length is an int.
inline constexpr std::uint64_t LARGEST_IMAGE_FILE = 0x7FFFFFFF;

} // namespace plumvera
