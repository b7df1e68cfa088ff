#pragma once

#include <opencv2/core.hpp>

namespace plumvera::codecs {

// Reads a TIFF held in memory with the TIFF library's own RGBA interface, which takes any
// layout the library knows (strips or tiles, any bit depth, photometric or compression), as 8-bit
// blue, green, red and alpha, turned upright as its orientation tag asks. For the files OpenCV's
// reader cannot read from memory, such as uncompressed ones stored in tiles. Empty where the
// library cannot read the file.
cv::Mat read_tiff_in_memory(const unsigned char* bytes, std::size_t size);

} // namespace plumvera::codecs
