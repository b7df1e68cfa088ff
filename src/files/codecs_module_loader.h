#pragma once

#include "codecs/codecs_interface.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace plumvera {

// OpenCV's image codecs, reached through here only. They live in the program's own codecs
// module beside its executable, loaded on first use: Debian's build of the codecs pulls in about
// 140 libraries, whose loading took most of the time of a whole batch run and of the window's
// start-up, and a JPEG photo needs none of them.

// cv::imdecode, to 8-bit blue, green and red or unchanged (codecs::Mode), orientation tags
// ignored. Throws ImageError with the reason alone; a module that cannot be loaded is named in it.
cv::Mat decode_with_codecs(std::span<const std::uint8_t> bytes, codecs::Mode mode);

// cv::imencode as PNG. Throws Error.
std::vector<std::uint8_t> encode_png_with_codecs(const cv::Mat& image);

} // namespace plumvera
