#pragma once

#include <opencv2/core.hpp>

namespace plumvera::codecs {

// Reads a TIFF held in memory with the TIFF library's own RGBA interface, which takes any
// layout the library knows (strips or tiles, any bit depth, photometric or compression), as 8-bit
// blue, green, red and alpha, turned upright as its orientation tag asks, all eight values. The
// colours come multiplied by their alpha, whichever alpha the file stores. For the files
// OpenCV's reader cannot read from memory, such as uncompressed ones stored in tiles, and for
// those with transparency. Empty where the library cannot read the file.
cv::Mat read_tiff_in_memory(const unsigned char* bytes, std::size_t size);

// True when the TIFF's extra sample is an alpha, associated (its colours already multiplied by
// it) or not.
bool tiff_has_alpha(const unsigned char* bytes, std::size_t size);

// Colours multiplied by their alpha laid on white paper: each colour plus the white the alpha
// leaves showing, 8-bit blue, green and red.
cv::Mat on_white_paper_premultiplied(const cv::Mat& bgra);

} // namespace plumvera::codecs
