#include "webp_header.h"

#include "orientation.h"

#include <algorithm>

namespace plumvera {

using namespace std::string_view_literals;

namespace {

constexpr std::size_t FIRST_CHUNK = 12;
constexpr std::size_t CHUNK_HEADER = 8;
// The extended header's flags: the first byte of its data.
constexpr std::size_t FLAGS = FIRST_CHUNK + CHUNK_HEADER;
constexpr std::uint8_t ALPHA_FLAG = 0x10;

struct WebpChunk
{
    std::size_t at = 0;
    std::uint64_t length = 0;
    bool whole = true; // false for one claiming more bytes than there are after it
};

enum class ChunkWalk { go_on, stop };

// Visits the chunks from the first on, while a chunk header is left, until the visitor stops; a
// chunk claiming more bytes than there are after it is visited as the last.
template <class Visit> void walk_webp_chunks(Bytes bytes, Visit visit)
{
    for (std::size_t at = FIRST_CHUNK; at <= bytes.size() && bytes.size() - at >= CHUNK_HEADER;) {
        const std::uint64_t length = little_endian(bytes, at + 4, 4);
        const bool whole = length <= bytes.size() - at - CHUNK_HEADER;
        if (visit(WebpChunk { at, length, whole }) == ChunkWalk::stop || !whole)
            return;
        at += CHUNK_HEADER + static_cast<std::size_t>(length + length % 2);
    }
}

bool is_chunk(Bytes bytes, const WebpChunk& chunk, std::string_view type)
{
    return starts_with(bytes, type, chunk.at);
}

bool is_extended(Bytes bytes)
{
    return starts_with(bytes, "VP8X"sv, FIRST_CHUNK);
}

} // namespace

bool is_webp(Bytes bytes)
{
    return starts_with(bytes, "RIFF"sv) && starts_with(bytes, "WEBP"sv, 8);
}

std::optional<cv::Size> webp_size(Bytes bytes)
{
    if (!is_webp(bytes) || bytes.size() < 30)
        return std::nullopt;
    if (starts_with(bytes, "VP8X"sv, 12))
        return plausible_size(little_endian(bytes, 24, 3) + 1LL, little_endian(bytes, 27, 3) + 1LL);
    if (starts_with(bytes, "VP8L"sv, 12) && bytes[20] == 0x2F) {
        const std::uint32_t packed = little_endian(bytes, 21, 4);
        return plausible_size((packed & 0x3FFF) + 1LL, ((packed >> 14) & 0x3FFF) + 1LL);
    }
    if (starts_with(bytes, "VP8 "sv, 12) && starts_with(bytes, "\x9d\x01\x2a"sv, 23))
        return plausible_size(
            little_endian(bytes, 26, 2) & 0x3FFF, little_endian(bytes, 28, 2) & 0x3FFF);
    // libwebp also takes a stream with no chunk header at all right after the file header: a
    // lossless one by its signature byte and version, else a lossy key frame by its start code.
    constexpr std::size_t STREAM = 12;
    if (bytes[STREAM] == 0x2F && (bytes[STREAM + 4] >> 5) == 0) {
        const std::uint32_t packed = little_endian(bytes, STREAM + 1, 4);
        return plausible_size((packed & 0x3FFF) + 1LL, ((packed >> 14) & 0x3FFF) + 1LL);
    }
    if (starts_with(bytes, "\x9d\x01\x2a"sv, STREAM + 3))
        return plausible_size(little_endian(bytes, STREAM + 6, 2) & 0x3FFF,
            little_endian(bytes, STREAM + 8, 2) & 0x3FFF);
    return std::nullopt;
}

DeclaredPicture declared_webp(Bytes bytes)
{
    DeclaredPicture declared;
    declared.size = webp_size(bytes);
    declared.picture_bytes = webp_image_data_bytes(bytes);
    // Blue, green, red and alpha; a lossless stream is first decoded whole into 4 bytes a pixel
    // of its own.
    declared.decoding_bytes_per_pixel = webp_is_lossless(bytes) ? 8 : 4;
    return declared;
}

std::optional<std::uint64_t> webp_image_data_bytes(Bytes bytes)
{
    if (!webp_size(bytes))
        return std::nullopt;
    // The decoder reads no further than the file header's length says.
    const std::uint64_t declared = static_cast<std::uint64_t>(little_endian(bytes, 4, 4)) + 8;
    const std::uint64_t end = std::min<std::uint64_t>(bytes.size(), declared);
    if (!is_extended(bytes))
        return end - std::min<std::uint64_t>(end, FIRST_CHUNK);
    // An extended file: the picture's chunks and its alpha; the others hold no pixel.
    const Bytes read = bytes.first(static_cast<std::size_t>(end));
    std::uint64_t data = 0;
    walk_webp_chunks(read, [&](const WebpChunk& chunk) {
        if (!chunk.whole)
            return ChunkWalk::stop;
        if (is_chunk(read, chunk, "VP8 "sv) || is_chunk(read, chunk, "VP8L"sv)
            || is_chunk(read, chunk, "ALPH"sv) || is_chunk(read, chunk, "ANMF"sv))
            data += chunk.length;
        return ChunkWalk::go_on;
    });
    return data;
}

bool webp_is_lossless(Bytes bytes)
{
    if (!webp_size(bytes))
        return false;
    if (!is_extended(bytes))
        return starts_with(bytes, "VP8L"sv, FIRST_CHUNK) || bytes[FIRST_CHUNK] == 0x2F;
    bool lossless = false;
    walk_webp_chunks(bytes, [&](const WebpChunk& chunk) {
        lossless = is_chunk(bytes, chunk, "VP8L"sv);
        return lossless || is_chunk(bytes, chunk, "VP8 "sv) ? ChunkWalk::stop : ChunkWalk::go_on;
    });
    return lossless;
}

bool webp_alpha_unflagged(Bytes bytes)
{
    if (!webp_size(bytes) || !is_extended(bytes) || (bytes[FLAGS] & ALPHA_FLAG))
        return false;
    bool found = false;
    walk_webp_chunks(bytes, [&](const WebpChunk& chunk) {
        found = is_chunk(bytes, chunk, "ALPH"sv);
        return found ? ChunkWalk::stop : ChunkWalk::go_on;
    });
    return found;
}

std::vector<std::uint8_t> webp_with_alpha_flagged(Bytes bytes)
{
    std::vector<std::uint8_t> flagged(bytes.begin(), bytes.end());
    flagged[FLAGS] |= ALPHA_FLAG;
    return flagged;
}

std::optional<int> webp_orientation(Bytes bytes)
{
    std::optional<int> found;
    walk_webp_chunks(bytes, [&](const WebpChunk& chunk) {
        if (!chunk.whole)
            return ChunkWalk::stop;
        if (!is_chunk(bytes, chunk, "EXIF"sv))
            return ChunkWalk::go_on;
        found = orientation_in_exif(
            bytes.subspan(chunk.at + CHUNK_HEADER, static_cast<std::size_t>(chunk.length)));
        return ChunkWalk::stop;
    });
    return found;
}

} // namespace plumvera
