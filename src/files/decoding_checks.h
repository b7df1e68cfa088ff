#pragma once

#include "picture_formats.h"

#include <cstdint>
#include <span>

namespace plumvera {

// Refuses, from what the file declares before any pixel is decoded, what no photo or scan is, with
// an ImageError of the reason: a format the program does not offer, a picture over the pixel limit,
// a stream cut short, and a header claiming far more pixels than its bytes could describe, as a
// decompression bomb does. Each format's own rules are in its line of the table of formats
// (picture_formats.h). Returns the file's format.
PictureFormat check_before_decoding(std::span<const std::uint8_t> bytes);

// Below this, a picture decodes in well under a second and 100 MB whatever it claims.
inline constexpr long long SMALLEST_CHECKED_FOR_BOMBS = 16'000'000;

} // namespace plumvera
