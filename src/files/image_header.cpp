#include "files/image_header.h"

#include "byte_reading.h"
#include "heif_header.h"
#include "picture_extensions.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace plumvera {

using namespace std::string_view_literals;

namespace {

// Sizes beyond an int are as good as none: no decoder accepts them.
std::optional<cv::Size> size_of(long long width, long long height)
{
    constexpr long long LARGEST = 1LL << 30;
    if (width <= 0 || height <= 0 || width > LARGEST || height > LARGEST)
        return std::nullopt;
    return cv::Size(static_cast<int>(width), static_cast<int>(height));
}

std::optional<cv::Size> png_size(Bytes bytes)
{
    if (!starts_with(bytes, "\x89PNG\r\n\x1a\n"sv) || !starts_with(bytes, "IHDR"sv, 12)
        || bytes.size() < 24)
        return std::nullopt;
    return size_of(big_endian(bytes, 16, 4), big_endian(bytes, 20, 4));
}

std::optional<cv::Size> bmp_size(Bytes bytes)
{
    if (!starts_with(bytes, "BM"sv) || bytes.size() < 26)
        return std::nullopt;
    if (little_endian(bytes, 14, 4) == 12) // the old OS/2 header: 16-bit sizes
        return size_of(little_endian(bytes, 18, 2), little_endian(bytes, 20, 2));
    // A negative height stores the rows top-down.
    const auto height = static_cast<std::int32_t>(little_endian(bytes, 22, 4));
    return size_of(static_cast<std::int32_t>(little_endian(bytes, 18, 4)),
        std::llabs(static_cast<long long>(height)));
}

std::optional<cv::Size> webp_size(Bytes bytes)
{
    if (!starts_with(bytes, "RIFF"sv) || !starts_with(bytes, "WEBP"sv, 8) || bytes.size() < 30)
        return std::nullopt;
    if (starts_with(bytes, "VP8X"sv, 12))
        return size_of(little_endian(bytes, 24, 3) + 1LL, little_endian(bytes, 27, 3) + 1LL);
    if (starts_with(bytes, "VP8L"sv, 12) && bytes[20] == 0x2F) {
        const std::uint32_t packed = little_endian(bytes, 21, 4);
        return size_of((packed & 0x3FFF) + 1LL, ((packed >> 14) & 0x3FFF) + 1LL);
    }
    if (starts_with(bytes, "VP8 "sv, 12) && starts_with(bytes, "\x9d\x01\x2a"sv, 23))
        return size_of(little_endian(bytes, 26, 2) & 0x3FFF, little_endian(bytes, 28, 2) & 0x3FFF);
    // libwebp also takes a stream with no chunk header at all right after the file header: a
    // lossless one by its signature byte and version, else a lossy key frame by its start code.
    constexpr std::size_t STREAM = 12;
    if (bytes[STREAM] == 0x2F && (bytes[STREAM + 4] >> 5) == 0) {
        const std::uint32_t packed = little_endian(bytes, STREAM + 1, 4);
        return size_of((packed & 0x3FFF) + 1LL, ((packed >> 14) & 0x3FFF) + 1LL);
    }
    if (starts_with(bytes, "\x9d\x01\x2a"sv, STREAM + 3))
        return size_of(little_endian(bytes, STREAM + 6, 2) & 0x3FFF,
            little_endian(bytes, STREAM + 8, 2) & 0x3FFF);
    return std::nullopt;
}

// The first directory of a TIFF file, read as the TIFF library reads it: both byte orders, classic
// and BigTIFF, any integer type for a number, the first of two entries with the same tag.
struct TiffDirectory
{
    long long width = 0;
    long long height = 0;
    long long compression = 1; // none, when the tag is absent
    long long bits_per_sample = 1;
    long long samples_per_pixel = 1;
    long long sample_format = 1; // unsigned integers
    std::vector<std::uint64_t> data_offsets; // of the strips, or else of the tiles
    std::vector<std::uint64_t> data_counts;
};

// A TIFF file's numbers in its byte order, and its layout: classic (2-byte entry counts, 12-byte
// entries with 4 bytes of value) or BigTIFF (8, 20 and 8).
struct TiffLayout
{
    Bytes bytes;
    bool little = true;
    bool big = false;

    std::uint64_t number(std::size_t at, int size) const
    {
        if (size == 8) {
            const std::uint64_t low
                = little ? little_endian(bytes, at, 4) : big_endian(bytes, at + 4, 4);
            const std::uint64_t high
                = little ? little_endian(bytes, at + 4, 4) : big_endian(bytes, at, 4);
            return (high << 32) | low;
        }
        return little ? little_endian(bytes, at, size) : big_endian(bytes, at, size);
    }
    int count_size() const { return big ? 8 : 2; }
    std::size_t entry_size() const { return big ? 20 : 12; }
    int value_size() const { return big ? 8 : 4; }
};

// The size in bytes of a TIFF integer type, and whether it is signed: BYTE, SHORT, LONG, SBYTE,
// SSHORT, SLONG, LONG8, SLONG8, IFD8. None for any other type.
std::optional<std::pair<int, bool>> integer_type(std::uint64_t type)
{
    switch (type) {
    case 1:
        return std::pair { 1, false };
    case 6:
        return std::pair { 1, true };
    case 3:
        return std::pair { 2, false };
    case 8:
        return std::pair { 2, true };
    case 4:
        return std::pair { 4, false };
    case 9:
        return std::pair { 4, true };
    case 16:
    case 18:
        return std::pair { 8, false };
    case 17:
        return std::pair { 8, true };
    default:
        return std::nullopt;
    }
}

// The first value of a directory entry holding an integer, as the TIFF library reads it: in the
// entry when it fits, else where the entry points. Negative values are as good as none.
std::optional<long long> tiff_integer(const TiffLayout& tiff, std::size_t entry)
{
    const auto type = integer_type(tiff.number(entry + 2, 2));
    if (!type)
        return std::nullopt;
    const auto [size, is_signed] = *type;
    const std::uint64_t count = tiff.number(entry + 4, tiff.value_size());
    if (count == 0)
        return std::nullopt; // no values
    const std::size_t field = entry + 4 + static_cast<std::size_t>(tiff.value_size());
    std::size_t at = field;
    // Values that fit are in the entry; more (such as a bit count for each of three samples)
    // where it points.
    if (count > static_cast<std::uint64_t>(tiff.value_size() / size)) {
        at = tiff.number(field, tiff.value_size());
        if (at > tiff.bytes.size() || tiff.bytes.size() - at < static_cast<std::size_t>(size))
            return std::nullopt;
    }
    const std::uint64_t value = tiff.number(at, size);
    if (is_signed && (value >> (8 * size - 1)) != 0)
        return std::nullopt;
    constexpr std::uint64_t BEYOND_ANY_SIZE = 1ULL << 40;
    return static_cast<long long>(std::min(value, BEYOND_ANY_SIZE));
}

// More strips or tiles than this are not listed (a 400-megapixel picture in tiles of 16 x 16 has
// 1.6 million): the list would cost more memory than the check saves.
constexpr std::uint64_t MOST_LISTED_VALUES = 1 << 21;

// Every value of a directory entry holding integers, in the file's order; none where they lie
// outside the file, or are too many to list.
std::vector<std::uint64_t> tiff_integers(const TiffLayout& tiff, std::size_t entry)
{
    const auto type = integer_type(tiff.number(entry + 2, 2));
    if (!type)
        return {};
    const auto size = static_cast<std::uint64_t>(type->first);
    const std::uint64_t count = tiff.number(entry + 4, tiff.value_size());
    const std::size_t field = entry + 4 + static_cast<std::size_t>(tiff.value_size());
    std::uint64_t at = field;
    if (count == 0 || count > tiff.bytes.size() / size || count > MOST_LISTED_VALUES)
        return {};
    if (count * size > static_cast<std::uint64_t>(tiff.value_size())) {
        at = tiff.number(field, tiff.value_size());
        if (at > tiff.bytes.size() || tiff.bytes.size() - at < count * size)
            return {};
    }
    std::vector<std::uint64_t> values(count);
    for (std::uint64_t i = 0; i < count; ++i)
        values[i] = tiff.number(at + i * size, type->first);
    return values;
}

std::optional<TiffDirectory> tiff_directory(Bytes bytes)
{
    TiffLayout tiff { bytes, starts_with(bytes, "II"sv) };
    if ((!tiff.little && !starts_with(bytes, "MM"sv)) || bytes.size() < 16)
        return std::nullopt;
    constexpr std::uint64_t CLASSIC = 42;
    constexpr std::uint64_t BIG = 43;
    const std::uint64_t version = tiff.number(2, 2);
    if (version != CLASSIC && version != BIG)
        return std::nullopt;
    tiff.big = version == BIG;
    const std::uint64_t directory = tiff.big ? tiff.number(8, 8) : tiff.number(4, 4);
    const auto count_size = static_cast<std::uint64_t>(tiff.count_size());
    if (directory == 0 || directory > bytes.size() - count_size)
        return std::nullopt;
    const std::uint64_t entries = tiff.number(directory, tiff.count_size());
    if (entries > (bytes.size() - directory - count_size) / tiff.entry_size())
        return std::nullopt;

    // The TIFF library reads the first of two entries with one tag and passes the rest over.
    constexpr std::uint64_t IMAGE_WIDTH = 256;
    constexpr std::uint64_t IMAGE_LENGTH = 257;
    constexpr std::uint64_t COMPRESSION = 259;
    constexpr std::uint64_t BITS_PER_SAMPLE = 258;
    constexpr std::uint64_t SAMPLES_PER_PIXEL = 277;
    constexpr std::uint64_t SAMPLE_FORMAT = 339;
    constexpr std::uint64_t STRIP_OFFSETS = 273;
    constexpr std::uint64_t STRIP_BYTE_COUNTS = 279;
    constexpr std::uint64_t TILE_OFFSETS = 324;
    constexpr std::uint64_t TILE_BYTE_COUNTS = 325;
    TiffDirectory found;
    bool seen_width = false, seen_height = false, seen_compression = false, seen_bits = false,
         seen_samples = false, seen_format = false;
    std::vector<std::uint64_t> strip_offsets, strip_counts, tile_offsets, tile_counts;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + count_size + tiff.entry_size() * i;
        const std::uint64_t tag = tiff.number(entry, 2);
        const auto read = [&](bool& seen, long long& field) {
            if (seen)
                return;
            seen = true;
            if (const auto value = tiff_integer(tiff, entry))
                field = *value;
        };
        if (tag == IMAGE_WIDTH)
            read(seen_width, found.width);
        else if (tag == IMAGE_LENGTH)
            read(seen_height, found.height);
        else if (tag == COMPRESSION)
            read(seen_compression, found.compression);
        else if (tag == BITS_PER_SAMPLE)
            read(seen_bits, found.bits_per_sample);
        else if (tag == SAMPLES_PER_PIXEL)
            read(seen_samples, found.samples_per_pixel);
        else if (tag == SAMPLE_FORMAT)
            read(seen_format, found.sample_format);
        else if (tag == STRIP_OFFSETS && strip_offsets.empty())
            strip_offsets = tiff_integers(tiff, entry);
        else if (tag == STRIP_BYTE_COUNTS && strip_counts.empty())
            strip_counts = tiff_integers(tiff, entry);
        else if (tag == TILE_OFFSETS && tile_offsets.empty())
            tile_offsets = tiff_integers(tiff, entry);
        else if (tag == TILE_BYTE_COUNTS && tile_counts.empty())
            tile_counts = tiff_integers(tiff, entry);
    }
    // The TIFF library takes tiles when the directory lists them.
    const bool tiled = !tile_offsets.empty();
    found.data_offsets = std::move(tiled ? tile_offsets : strip_offsets);
    found.data_counts = std::move(tiled ? tile_counts : strip_counts);
    return found;
}

std::optional<cv::Size> tiff_size(Bytes bytes)
{
    const auto directory = tiff_directory(bytes);
    if (!directory)
        return std::nullopt;
    return size_of(directory->width, directory->height);
}

// The bytes of the file a TIFF's strips or tiles cover, each counted once, and of compressed data
// without the zero bytes a strip or tile ends in: a fax coder spends about a bit on a blank row,
// and zeros padded after its data, inside the strip or after it, code nothing.
std::optional<std::uint64_t> tiff_stored_bytes(Bytes bytes, const TiffDirectory& directory)
{
    const std::size_t parts = std::min(directory.data_offsets.size(), directory.data_counts.size());
    if (parts == 0)
        return std::nullopt;
    constexpr long long UNCOMPRESSED = 1;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    ranges.reserve(parts);
    for (std::size_t i = 0; i < parts; ++i) {
        const std::uint64_t start = directory.data_offsets[i];
        if (start >= bytes.size())
            continue;
        std::uint64_t end
            = start + std::min<std::uint64_t>(directory.data_counts[i], bytes.size() - start);
        if (directory.compression != UNCOMPRESSED)
            while (end > start && bytes[end - 1] == 0)
                --end;
        if (end > start)
            ranges.emplace_back(start, end);
    }
    std::sort(ranges.begin(), ranges.end());
    std::uint64_t covered = 0;
    std::uint64_t reached = 0;
    for (const auto& [start, end] : ranges) {
        if (end <= reached)
            continue;
        covered += end - std::max(start, reached);
        reached = end;
    }
    return covered;
}

// PBM, PGM and PPM: "P1" to "P6", then width and height as decimal text, with blanks and
// comments between.
std::optional<cv::Size> pnm_size(Bytes bytes)
{
    if (bytes.size() < 3 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '6')
        return std::nullopt;
    std::size_t at = 2;
    long long numbers[2] = { 0, 0 };
    for (long long& number : numbers) {
        while (at < bytes.size() && (std::isspace(bytes[at]) || bytes[at] == '#')) {
            if (bytes[at] == '#')
                while (at < bytes.size() && bytes[at] != '\n')
                    ++at;
            else
                ++at;
        }
        if (at >= bytes.size() || !std::isdigit(bytes[at]))
            return std::nullopt;
        for (; at < bytes.size() && std::isdigit(bytes[at]) && number <= (1LL << 31); ++at)
            number = number * 10 + (bytes[at] - '0');
    }
    return size_of(numbers[0], numbers[1]);
}

constexpr std::uint8_t MARKER = 0xFF;
constexpr std::uint8_t SOI = 0xD8;
constexpr std::uint8_t EOI = 0xD9;
constexpr std::uint8_t SOS = 0xDA;

bool is_restart_marker(std::uint8_t code)
{
    return code >= 0xD0 && code <= 0xD7;
}

// Start-of-frame markers: 0xC0 to 0xCF, but for the Huffman and arithmetic tables and JPG.
bool is_frame_marker(std::uint8_t code)
{
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// A frame's components: their identifiers and sampling factors, and the blocks each one and each
// of its minimum coded units hold.
struct JpegFrame
{
    struct Component
    {
        int id, horizontal, vertical;
    };
    std::vector<Component> components;
    long long width = 0, height = 0;
    int most_horizontal = 1, most_vertical = 1;

    static long long blocks(long long pixels) { return (pixels + 7) / 8; }
    // A scan of one component passes over that component's blocks alone.
    long long blocks_of(const Component& c) const
    {
        return blocks((width * c.horizontal + most_horizontal - 1) / most_horizontal)
            * blocks((height * c.vertical + most_vertical - 1) / most_vertical);
    }
    // A scan of several passes over whole units, each holding every component's blocks.
    long long units() const
    {
        return blocks((width + most_horizontal - 1) / most_horizontal)
            * blocks((height + most_vertical - 1) / most_vertical);
    }
};

std::optional<JpegFrame> jpeg_frame(Bytes bytes, std::size_t at, std::size_t length)
{
    if (length < 8)
        return std::nullopt;
    JpegFrame frame;
    frame.height = big_endian(bytes, at + 3, 2);
    frame.width = big_endian(bytes, at + 5, 2);
    const std::size_t count = bytes[at + 7];
    if (length < 8 + 3 * count)
        return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t sampling = bytes[at + 9 + 3 * i];
        const int horizontal = std::max(1, sampling >> 4);
        const int vertical = std::max(1, sampling & 0x0F);
        frame.components.push_back({ bytes[at + 8 + 3 * i], horizontal, vertical });
        frame.most_horizontal = std::max(frame.most_horizontal, horizontal);
        frame.most_vertical = std::max(frame.most_vertical, vertical);
    }
    return frame;
}

// The blocks a scan's header sends the decoder over.
long long scan_blocks(const JpegFrame& frame, Bytes bytes, std::size_t at, std::size_t length)
{
    if (length < 3)
        return 0;
    const std::size_t count = bytes[at + 2];
    if (length < 3 + 2 * count)
        return 0;
    long long blocks = 0;
    long long unit_blocks = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int id = bytes[at + 3 + 2 * i];
        for (const auto& component : frame.components)
            if (component.id == id) {
                blocks += frame.blocks_of(component);
                unit_blocks += static_cast<long long>(component.horizontal) * component.vertical;
                break;
            }
    }
    return count > 1 ? frame.units() * unit_blocks : blocks;
}

} // namespace

std::optional<JpegLayout> jpeg_layout(Bytes bytes)
{
    const std::size_t n = bytes.size();
    if (n < 2 || bytes[0] != MARKER || bytes[1] != SOI)
        return std::nullopt;
    JpegLayout layout;
    std::optional<JpegFrame> frame;
    std::size_t pos = 2;
    while (pos < n) {
        // Markers may be preceded by any number of fill bytes 0xFF.
        if (bytes[pos] != MARKER) {
            ++pos;
            continue;
        }
        while (pos < n && bytes[pos] == MARKER)
            ++pos;
        if (pos >= n)
            return layout;
        const std::uint8_t code = bytes[pos++];
        if (code == EOI) {
            layout.complete = true;
            return layout;
        }
        if (code == 0x00 || code == 0x01 || is_restart_marker(code))
            continue;
        if (pos + 2 > n)
            return layout;
        const std::size_t length = big_endian(bytes, pos, 2);
        if (length < 2 || pos + length > n)
            return layout;
        if (is_frame_marker(code) && !layout.frame && length >= 7) {
            layout.frame = size_of(big_endian(bytes, pos + 5, 2), big_endian(bytes, pos + 3, 2));
            frame = jpeg_frame(bytes, pos, length);
            if (frame)
                for (const auto& component : frame->components)
                    layout.frame_blocks += frame->blocks_of(component);
        }
        if (code == SOS && frame)
            layout.block_visits += scan_blocks(*frame, bytes, pos, length);
        const std::size_t segment = pos;
        pos += length;
        if (code == SOS) {
            ++layout.scans;
            // Entropy-coded data: a 0xFF in it is always followed by 0x00 or a restart marker.
            // Only the 0xFF bytes need a look, and memchr finds them many bytes at a time: a
            // phone photo's megabytes are walked in a fraction of a millisecond.
            while (pos + 1 < n) {
                const auto* found = static_cast<const std::uint8_t*>(
                    std::memchr(bytes.data() + pos, MARKER, n - 1 - pos));
                if (found == nullptr) {
                    pos = n - 1;
                    break;
                }
                pos = static_cast<std::size_t>(found - bytes.data());
                if (bytes[pos + 1] != 0x00 && !is_restart_marker(bytes[pos + 1])
                    && bytes[pos + 1] != MARKER)
                    break;
                ++pos;
            }
            layout.scan_bytes += static_cast<long long>(pos - segment);
            if (pos + 1 >= n)
                return layout;
        }
    }
    return layout;
}

bool is_truncated_jpeg(Bytes bytes)
{
    const auto layout = jpeg_layout(bytes);
    return layout && !layout->complete;
}

std::optional<PictureFormat> picture_format(Bytes bytes)
{
    if (starts_with(bytes, "\x89PNG\r\n\x1a\n"sv))
        return PictureFormat::png;
    if (starts_with(bytes, "\xff\xd8\xff"sv))
        return PictureFormat::jpeg;
    if (starts_with(bytes, "BM"sv))
        return PictureFormat::bmp;
    for (const auto signature : { "II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv })
        if (starts_with(bytes, signature))
            return PictureFormat::tiff;
    if (starts_with(bytes, "RIFF"sv) && starts_with(bytes, "WEBP"sv, 8))
        return PictureFormat::webp;
    if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6')
        return PictureFormat::pnm;
    if (HEIF_OPENS && is_heif(bytes))
        return PictureFormat::heif;
    return std::nullopt;
}

std::optional<cv::Size> declared_size(Bytes bytes)
{
    const auto format = picture_format(bytes);
    if (!format)
        return std::nullopt;
    switch (*format) {
    case PictureFormat::jpeg:
        if (const auto jpeg = jpeg_layout(bytes))
            return jpeg->frame;
        return std::nullopt;
    case PictureFormat::png:
        return png_size(bytes);
    case PictureFormat::bmp:
        return bmp_size(bytes);
    case PictureFormat::webp:
        return webp_size(bytes);
    case PictureFormat::tiff:
        return tiff_size(bytes);
    case PictureFormat::pnm:
        return pnm_size(bytes);
    case PictureFormat::heif:
        return heif_declared_size(bytes);
    }
    return std::nullopt;
}

namespace {

// One chunk of a PNG file: where it begins (its length field) and its data's length.
struct PngChunk
{
    std::size_t at = 0;
    std::size_t length = 0;
};

enum class ChunkWalk { go_on, stop };

// Visits a PNG's chunks in order from the signature on, while a whole chunk frame is left,
// until the visitor stops; false when a chunk claims more bytes than the file holds after it.
template <class Visit> bool walk_png_chunks(Bytes bytes, Visit visit)
{
    constexpr std::size_t SIGNATURE = 8;
    constexpr std::size_t LENGTH_AND_TYPE = 8;
    constexpr std::size_t CHECKSUM = 4;
    for (std::size_t at = SIGNATURE; bytes.size() - at >= LENGTH_AND_TYPE + CHECKSUM;) {
        const std::size_t length = big_endian(bytes, at, 4);
        if (length > bytes.size() - at - LENGTH_AND_TYPE - CHECKSUM)
            return false;
        if (visit(PngChunk { at, length }) == ChunkWalk::stop)
            return true;
        at += LENGTH_AND_TYPE + length + CHECKSUM;
    }
    return true;
}

bool is_chunk(Bytes bytes, const PngChunk& chunk, std::string_view type)
{
    return starts_with(bytes, type, chunk.at + 4);
}

} // namespace

bool png_chunks_fit(Bytes bytes)
{
    bool ended = false;
    const bool fit = walk_png_chunks(bytes, [&](const PngChunk& chunk) {
        ended = is_chunk(bytes, chunk, "IEND"sv);
        return ended ? ChunkWalk::stop : ChunkWalk::go_on;
    });
    return fit && ended;
}

std::optional<int> png_gray_transparent_level(Bytes bytes)
{
    constexpr std::uint8_t GRAY = 0;
    if (!png_size(bytes) || bytes.size() < 26 || bytes[25] != GRAY)
        return std::nullopt;
    const int bit_depth = bytes[24];
    std::optional<int> level;
    const bool fit = walk_png_chunks(bytes, [&](const PngChunk& chunk) {
        if (is_chunk(bytes, chunk, "IDAT"sv)) // the key comes before the pixels
            return ChunkWalk::stop;
        if (!is_chunk(bytes, chunk, "tRNS"sv) || chunk.length < 2)
            return ChunkWalk::go_on;
        const int key = static_cast<int>(big_endian(bytes, chunk.at + 8, 2));
        const int largest = (1 << bit_depth) - 1;
        if (bit_depth >= 1 && bit_depth <= 16 && key <= largest) // else a key no pixel can have
            level = bit_depth < 8 ? key * (255 / largest) : key;
        return ChunkWalk::stop;
    });
    return fit ? level : std::nullopt;
}

bool webp_alpha_unflagged(Bytes bytes)
{
    constexpr std::size_t FIRST_CHUNK = 12;
    constexpr std::size_t CHUNK_HEADER = 8;
    constexpr std::size_t FLAGS = FIRST_CHUNK + CHUNK_HEADER;
    constexpr std::uint8_t ALPHA_FLAG = 0x10;
    if (!webp_size(bytes) || !starts_with(bytes, "VP8X"sv, FIRST_CHUNK)
        || (bytes[FLAGS] & ALPHA_FLAG))
        return false;
    for (std::size_t at = FIRST_CHUNK; bytes.size() - at >= CHUNK_HEADER;) {
        if (starts_with(bytes, "ALPH"sv, at))
            return true;
        const std::size_t length = little_endian(bytes, at + 4, 4);
        if (length > bytes.size() - at - CHUNK_HEADER)
            return false;
        at += CHUNK_HEADER + length + length % 2; // chunks are padded to an even length
    }
    return false;
}

std::optional<std::uint64_t> png_image_data_bytes(Bytes bytes)
{
    if (!png_size(bytes))
        return std::nullopt;
    std::uint64_t data = 0;
    const bool fit = walk_png_chunks(bytes, [&](const PngChunk& chunk) {
        if (is_chunk(bytes, chunk, "IDAT"sv))
            data += chunk.length;
        return is_chunk(bytes, chunk, "IEND"sv) ? ChunkWalk::stop : ChunkWalk::go_on;
    });
    return fit ? std::optional(data) : std::nullopt;
}

std::optional<std::uint64_t> webp_image_data_bytes(Bytes bytes)
{
    constexpr std::size_t FIRST_CHUNK = 12;
    constexpr std::size_t CHUNK_HEADER = 8;
    if (!webp_size(bytes))
        return std::nullopt;
    // The decoder reads no further than the file header's length says.
    const std::uint64_t declared = static_cast<std::uint64_t>(little_endian(bytes, 4, 4)) + 8;
    const std::uint64_t end = std::min<std::uint64_t>(bytes.size(), declared);
    if (!starts_with(bytes, "VP8X"sv, FIRST_CHUNK))
        return end - std::min<std::uint64_t>(end, FIRST_CHUNK);
    // An extended file: the picture's chunks and its alpha; the others hold no pixel.
    std::uint64_t data = 0;
    for (std::uint64_t at = FIRST_CHUNK; at + CHUNK_HEADER <= end;) {
        const std::uint64_t length = little_endian(bytes, at + 4, 4);
        if (length > end - at - CHUNK_HEADER)
            break;
        if (starts_with(bytes, "VP8 "sv, at) || starts_with(bytes, "VP8L"sv, at)
            || starts_with(bytes, "ALPH"sv, at) || starts_with(bytes, "ANMF"sv, at))
            data += length;
        at += CHUNK_HEADER + length + length % 2;
    }
    return data;
}

bool webp_is_lossless(Bytes bytes)
{
    constexpr std::size_t FIRST_CHUNK = 12;
    constexpr std::size_t CHUNK_HEADER = 8;
    if (!webp_size(bytes))
        return false;
    if (!starts_with(bytes, "VP8X"sv, FIRST_CHUNK))
        return starts_with(bytes, "VP8L"sv, FIRST_CHUNK) || bytes[FIRST_CHUNK] == 0x2F;
    for (std::size_t at = FIRST_CHUNK; bytes.size() - at >= CHUNK_HEADER;) {
        if (starts_with(bytes, "VP8L"sv, at))
            return true;
        if (starts_with(bytes, "VP8 "sv, at))
            return false;
        const std::size_t length = little_endian(bytes, at + 4, 4);
        if (length > bytes.size() - at - CHUNK_HEADER)
            return false;
        at += CHUNK_HEADER + length + length % 2;
    }
    return false;
}

bool tiff_compression_is_known(Bytes bytes)
{
    const auto directory = tiff_directory(bytes);
    if (!directory)
        return true; // the TIFF library tells what is wrong
    // None, the CCITT codings, LZW, old and new JPEG, deflate (two numbers), PackBits,
    // ThunderScan, NeXT, SGI's log codings, JBIG, LZMA, Zstandard, WebP and LERC.
    constexpr long long KNOWN[] = { 1, 2, 3, 4, 5, 6, 7, 8, 32771, 32773, 32766, 32809, 32946,
        34661, 34676, 34677, 34887, 34925, 50000, 50001 };
    return std::find(std::begin(KNOWN), std::end(KNOWN), directory->compression) != std::end(KNOWN);
}

std::optional<TiffContent> tiff_content(Bytes bytes)
{
    const auto directory = tiff_directory(bytes);
    if (!directory)
        return std::nullopt;
    return TiffContent { directory->bits_per_sample, directory->samples_per_pixel,
        directory->sample_format, tiff_stored_bytes(bytes, *directory) };
}

std::optional<PngHeader> png_header(Bytes bytes)
{
    const auto size = png_size(bytes);
    if (!size || bytes.size() < 26)
        return std::nullopt;
    return PngHeader { *size, bytes[24], bytes[25] };
}

std::optional<std::vector<std::uint8_t>> png_without_ancillary_chunks(Bytes bytes)
{
    constexpr std::size_t SIGNATURE = 8;
    constexpr std::size_t LENGTH_AND_TYPE_AND_CHECKSUM = 12;
    // Ancillary chunks have a small first letter; the transparency chunk is the one the decoder
    // uses.
    const auto dropped = [&](const PngChunk& chunk) {
        return (bytes[chunk.at + 4] & 0x20) != 0 && !is_chunk(bytes, chunk, "tRNS"sv);
    };
    const auto until_the_end = [&](const PngChunk& chunk) {
        return is_chunk(bytes, chunk, "IEND"sv) ? ChunkWalk::stop : ChunkWalk::go_on;
    };
    bool any = false;
    const bool fit = walk_png_chunks(bytes, [&](const PngChunk& chunk) {
        any = any || dropped(chunk);
        return until_the_end(chunk);
    });
    if (!fit || !any)
        return std::nullopt;
    std::vector<std::uint8_t> kept(bytes.begin(), bytes.begin() + SIGNATURE);
    kept.reserve(bytes.size());
    walk_png_chunks(bytes, [&](const PngChunk& chunk) {
        const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(chunk.at);
        if (!dropped(chunk))
            kept.insert(kept.end(), begin,
                begin + static_cast<std::ptrdiff_t>(chunk.length + LENGTH_AND_TYPE_AND_CHECKSUM));
        return until_the_end(chunk);
    });
    return kept;
}

} // namespace plumvera
