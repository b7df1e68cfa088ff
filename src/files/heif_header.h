#pragma once

// What a HEIF file (HEIC, the iPhone camera's photos) says of itself before any pixel is decoded:
// its kind, from the brands of its file-type box, and the size of its primary picture, from the
// picture's spatial-extent property ("ispe").

#include "picture_formats.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <optional>
#include <span>

namespace plumvera {

// HEVC's arithmetic coding spends a fraction of a bit on a flat block; an encoder's blank page
// reaches about 4 000 pixels a byte, a phone photo a few.
inline constexpr long long HEIF_MOST_PIXELS_PER_BYTE = 32'768;

// True for a HEIF file of HEVC-coded pictures (HEIC) or a general HEIF one; false for an AVIF,
// which shares the container but not the coding.
bool is_heif(std::span<const std::uint8_t> bytes);

// The width and height the primary picture's spatial-extent property declares: the picture as
// coded, before the turns the file asks for. None when the file has no such property for it or
// its boxes run past the file's end.
std::optional<cv::Size> heif_declared_size(std::span<const std::uint8_t> bytes);

// Its size alone: libheif reads the rest.
DeclaredPicture declared_heif(std::span<const std::uint8_t> bytes);

} // namespace plumvera
