#pragma once

// What a TIFF file says of itself before any pixel is decoded, from its first directory, read as
// the TIFF library reads it: its size, compression, samples, and the parts of the file its strips
// or tiles cover.

#include "byte_reading.h"
#include "picture_formats.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <optional>

namespace plumvera {

// Fax coding spends about a bit on a blank row: 8 pixels a byte per pixel of width.
inline constexpr long long TIFF_MOST_PIXELS_PER_BYTE = 65'536;

bool is_tiff(Bytes bytes);

std::optional<cv::Size> tiff_size(Bytes bytes);

// What the checks before decoding need of a TIFF, its first directory read once: refused when it
// names a compression no TIFF library decodes (its data would come out as a black page), and
// samples the decoders do not take (integers of more than 16 bits, 64-bit floating point but in
// gray), told as such rather than as damage; its size, the bytes its strips or tiles cover and
// its samples' memory.
DeclaredPicture declared_tiff(Bytes bytes);

} // namespace plumvera
