#include "png_header.h"

#include "files/image_file.h"

#include "orientation.h"

#include <algorithm>

namespace plumvera {

using namespace std::string_view_literals;

namespace {

// The channels the decoder hands back: palette and gray with alpha come back as blue, green, red
// and alpha.
int png_channels(int colour_type)
{
    switch (colour_type) {
    case 0:
        return 1;
    case 2:
        return 3;
    default:
        return 4;
    }
}

// The channels of a pixel as stored.
int png_stored_channels(int colour_type)
{
    constexpr int STORED[] = { 1, 0, 3, 1, 2, 0, 4 };
    return colour_type >= 0 && colour_type <= 6 ? std::max(1, STORED[colour_type]) : 1;
}

long long bytes_per_sample(long long bits)
{
    return std::max(1LL, (bits + 7) / 8);
}

} // namespace

bool is_png(Bytes bytes)
{
    return starts_with(bytes, PNG_SIGNATURE);
}

std::optional<cv::Size> png_size(Bytes bytes)
{
    if (!is_png(bytes) || !starts_with(bytes, "IHDR"sv, 12) || bytes.size() < 24)
        return std::nullopt;
    return plausible_size(big_endian(bytes, 16, 4), big_endian(bytes, 20, 4));
}

std::optional<PngHeader> png_header(Bytes bytes)
{
    const auto size = png_size(bytes);
    if (!size || bytes.size() < 26)
        return std::nullopt;
    return PngHeader { *size, bytes[24], bytes[25] };
}

DeclaredPicture declared_png(Bytes bytes)
{
    bool ended = false;
    std::uint64_t image_data = 0;
    const bool fit = walk_png_chunks(bytes, [&](const PngChunk& chunk) {
        if (is_png_chunk(bytes, chunk, "IDAT"sv))
            image_data += chunk.length;
        ended = is_png_chunk(bytes, chunk, "IEND"sv);
        return ended ? ChunkWalk::stop : ChunkWalk::go_on;
    });
    if (!fit || !ended)
        throw ImageError(ImageProblem::damaged,
            "the PNG data is damaged or cut short: it ends inside a part it declares");
    DeclaredPicture declared;
    declared.size = png_size(bytes);
    if (declared.size)
        declared.picture_bytes = image_data;
    if (const auto header = png_header(bytes)) {
        // Deflate packs the rows of bits, so the more bits a pixel, the fewer pixels a byte.
        const long long bits
            = static_cast<long long>(header->bit_depth) * png_stored_channels(header->colour_type);
        declared.most_pixels_per_byte
            = std::max(1LL, PNG_MOST_PIXELS_PER_BYTE / std::max(1LL, bits));
        declared.decoding_bytes_per_pixel
            = png_channels(header->colour_type) * bytes_per_sample(header->bit_depth);
    }
    return declared;
}

std::optional<int> png_gray_transparent_level(Bytes bytes)
{
    constexpr std::uint8_t GRAY = 0;
    const auto header = png_header(bytes);
    if (!header || header->colour_type != GRAY)
        return std::nullopt;
    const int bit_depth = header->bit_depth;
    std::optional<int> level;
    const bool fit = walk_png_chunks(bytes, [&](const PngChunk& chunk) {
        if (is_png_chunk(bytes, chunk, "IDAT"sv)) // the key comes before the pixels
            return ChunkWalk::stop;
        if (!is_png_chunk(bytes, chunk, "tRNS"sv) || chunk.length < 2)
            return ChunkWalk::go_on;
        const int key = static_cast<int>(big_endian(bytes, chunk.at + PNG_CHUNK_DATA, 2));
        const int largest = (1 << bit_depth) - 1;
        if (bit_depth >= 1 && bit_depth <= 16 && key <= largest) // else a key no pixel can have
            level = bit_depth < 8 ? key * (255 / largest) : key;
        return ChunkWalk::stop;
    });
    return fit ? level : std::nullopt;
}

std::optional<std::vector<std::uint8_t>> png_without_ancillary_chunks(Bytes bytes)
{
    // Ancillary chunks have a small first letter; the transparency chunk is the one the decoder
    // uses.
    const auto dropped = [&](const PngChunk& chunk) {
        return (bytes[chunk.at + 4] & 0x20) != 0 && !is_png_chunk(bytes, chunk, "tRNS"sv);
    };
    const auto until_the_end = [&](const PngChunk& chunk) {
        return is_png_chunk(bytes, chunk, "IEND"sv) ? ChunkWalk::stop : ChunkWalk::go_on;
    };
    bool any = false;
    const bool fit = walk_png_chunks(bytes, [&](const PngChunk& chunk) {
        any = any || dropped(chunk);
        return until_the_end(chunk);
    });
    if (!fit || !any)
        return std::nullopt;
    std::vector<std::uint8_t> kept(bytes.begin(), bytes.begin() + PNG_SIGNATURE.size());
    kept.reserve(bytes.size());
    walk_png_chunks(bytes, [&](const PngChunk& chunk) {
        const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(chunk.at);
        if (!dropped(chunk))
            kept.insert(kept.end(), begin,
                begin + static_cast<std::ptrdiff_t>(chunk.length + PNG_CHUNK_FRAME));
        return until_the_end(chunk);
    });
    return kept;
}

std::optional<int> png_orientation(Bytes bytes)
{
    std::optional<int> found;
    walk_png_chunks(bytes, [&](const PngChunk& chunk) {
        if (is_png_chunk(bytes, chunk, "eXIf"sv)) {
            found = orientation_in_exif(bytes.subspan(chunk.at + PNG_CHUNK_DATA, chunk.length));
            return ChunkWalk::stop;
        }
        return is_png_chunk(bytes, chunk, "IEND"sv) ? ChunkWalk::stop : ChunkWalk::go_on;
    });
    return found;
}

} // namespace plumvera
