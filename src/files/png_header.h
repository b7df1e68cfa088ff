#pragma once

// What a PNG file says of itself before any pixel is decoded: its signature and header chunk, the
// chunks that follow it, its transparent gray level and its orientation tag.

#include "byte_reading.h"
#include "picture_formats.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace plumvera {

inline constexpr std::string_view PNG_SIGNATURE { "\x89PNG\r\n\x1a\n", 8 };

// Deflate packs at most 1032 bytes in one, and a byte holds 8 one-bit pixels: 8256 pixels a byte
// of image data; a PNG of more bits a pixel packs fewer (the checks divide this by its bits).
inline constexpr long long PNG_MOST_PIXELS_PER_BYTE = 16'384;

// PNG decoders refuse a side longer than a million pixels: libpng's own limit.
inline constexpr long long PNG_LONGEST_SIDE = 1'000'000;

bool is_png(Bytes bytes);

// One chunk of a PNG file: where it begins (its length field) and its data's length, as declared.
struct PngChunk
{
    std::size_t at = 0;
    std::size_t length = 0;
};

// A chunk's length, type and checksum around its data.
inline constexpr std::size_t PNG_CHUNK_FRAME = 12;
inline constexpr std::size_t PNG_CHUNK_DATA = 8; // from the chunk's start

enum class ChunkWalk { go_on, stop };

// What a walk makes of a chunk that claims more bytes than there are after it: damage, which ends
// the walk as failed; or, in the first bytes of a longer file, a chunk that goes on past them,
// visited as the last one.
enum class PastTheEnd { damage, last_chunk };

// Visits a PNG's chunks in order from the signature on, while a whole chunk frame is left, until
// the visitor stops; false when a chunk claims more bytes than there are after it, as damage.
template <class Visit>
bool walk_png_chunks(Bytes bytes, Visit visit, PastTheEnd past = PastTheEnd::damage)
{
    for (std::size_t at = PNG_SIGNATURE.size();
         at <= bytes.size() && bytes.size() - at >= PNG_CHUNK_FRAME;) {
        const std::size_t length = big_endian(bytes, at, 4);
        const bool whole = length <= bytes.size() - at - PNG_CHUNK_FRAME;
        if (!whole && past == PastTheEnd::damage)
            return false;
        if (visit(PngChunk { at, length }) == ChunkWalk::stop || !whole)
            return true;
        at += PNG_CHUNK_FRAME + length;
    }
    return true;
}

inline bool is_png_chunk(Bytes bytes, const PngChunk& chunk, std::string_view type)
{
    return starts_with(bytes, type, chunk.at + 4);
}

std::optional<cv::Size> png_size(Bytes bytes);

// A PNG's header: its size, bits per sample and colour type (0 gray, 2 RGB, 3 palette, 4 gray
// and alpha, 6 RGBA).
struct PngHeader
{
    cv::Size size;
    int bit_depth;
    int colour_type;
};
std::optional<PngHeader> png_header(Bytes bytes);

// What the checks before decoding need of a PNG: its chunks, each by its declared length, lie
// inside the file up to the end chunk, else it is refused (a file cut short, or a chunk claiming
// more than the file holds, which the PNG library would allocate before reading); the bytes of
// its image data chunks (what can hold pixels, whatever else pads the file); its bits a pixel.
DeclaredPicture declared_png(Bytes bytes);

// A gray PNG's transparent level (its tRNS chunk), as the decoder hands the levels back: 1-, 2- and
// 4-bit levels stretched to 0..255, 8- and 16-bit ones as stored. None for other PNGs.
std::optional<int> png_gray_transparent_level(Bytes bytes);

// The PNG without its ancillary chunks but the transparency: text, compressed text, profiles and
// the rest, which the PNG library would inflate and keep (a thousand text chunks of 8 MB each
// are 8 GB) and the picture's pixels never use. None when it holds no such chunk, or its chunks
// run past its end.
std::optional<std::vector<std::uint8_t>> png_without_ancillary_chunks(Bytes bytes);

// The orientation in its eXIf chunk, before the end chunk.
std::optional<int> png_orientation(Bytes bytes);

} // namespace plumvera
