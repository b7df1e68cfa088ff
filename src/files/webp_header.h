#pragma once

// What a WebP file says of itself before any pixel is decoded: "RIFF", a length, "WEBP", then its
// chunks, each a type, a length and its data padded to an even length. A simple file holds one
// picture chunk (lossy "VP8 " or lossless "VP8L"), or that stream with no chunk header at all; an
// extended one starts with "VP8X", whose flags say what else it holds (alpha, EXIF, animation).

#include "byte_reading.h"
#include "picture_formats.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace plumvera {

// Lossless WebP can code a blank page in almost nothing; real pages hold ink, and reach a fifth of
// this. A blank page of 200 megapixels at four times it costs 10 s and 1.4 GB.
inline constexpr long long WEBP_MOST_PIXELS_PER_BYTE = 8'192;

bool is_webp(Bytes bytes);

std::optional<cv::Size> webp_size(Bytes bytes);

// Its size, the bytes of its picture, and the decoder's memory: blue, green, red and alpha, and a
// lossless stream first decoded whole into 4 bytes a pixel of its own.
DeclaredPicture declared_webp(Bytes bytes);

// The bytes of a WebP's picture (its stream, with its alpha), within the length its header
// declares: what can hold pixels, whatever else pads the file. None when the file is not one.
std::optional<std::uint64_t> webp_image_data_bytes(Bytes bytes);

// True when a WebP's picture is a lossless stream, with its chunk header or without.
bool webp_is_lossless(Bytes bytes);

// True when a WebP holds an alpha chunk while its extended header says it has none; libwebp's
// decoder uses the chunk, readers that trust the header drop it.
bool webp_alpha_unflagged(Bytes bytes);

// The same file with its extended header's alpha flag set.
std::vector<std::uint8_t> webp_with_alpha_flagged(Bytes bytes);

// The orientation in its EXIF chunk.
std::optional<int> webp_orientation(Bytes bytes);

} // namespace plumvera
