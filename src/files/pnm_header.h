#pragma once

// What a PBM, PGM or PPM file says of itself before any pixel is decoded: "P1" to "P6", then
// width and height as decimal text, with blanks and comments between.

#include "byte_reading.h"
#include "picture_formats.h"

#include <opencv2/core.hpp>

#include <optional>

namespace plumvera {

// Raw: 8 one-bit pixels a byte at most.
inline constexpr long long PNM_MOST_PIXELS_PER_BYTE = 64;

bool is_pnm(Bytes bytes);

std::optional<cv::Size> pnm_size(Bytes bytes);

// Its size alone: the program's own reader reads it row by row (pnm_reader.h).
DeclaredPicture declared_pnm(Bytes bytes);

} // namespace plumvera
