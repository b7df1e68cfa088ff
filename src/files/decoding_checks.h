#pragma once

#include "files/image_header.h"

#include <cstdint>
#include <span>

namespace plumvera {

// Refuses, from what the file declares before any pixel is decoded, what no photo or scan is, with
// an ImageError of the reason: a format the program does not offer, a picture over the pixel limit,
// a stream cut short, and a header claiming far more pixels than its bytes could describe, as a
// decompression bomb does. Returns the file's format.
PictureFormat check_before_decoding(std::span<const std::uint8_t> bytes);

// The most pixels a file of the format may claim per byte of the file, once it claims more than
// SMALLEST_CHECKED_FOR_BOMBS. Each is set from what the format's coding can reach at best and well
// above what real pictures reach (figures in the README), far below what the bombs claim.
long long most_pixels_per_byte(PictureFormat format);

// The longest side a picture may have: OpenCV's decoders refuse longer ones, and here they are
// refused in words before any decoder sees them.
inline constexpr int LONGEST_SIDE = 1 << 20;

// Below this, a picture decodes in well under a second and 100 MB whatever it claims.
inline constexpr long long SMALLEST_CHECKED_FOR_BOMBS = 16'000'000;

} // namespace plumvera
