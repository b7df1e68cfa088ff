#include "tiff_header.h"

#include "files/image_file.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plumvera {

using namespace std::string_view_literals;

namespace {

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

// None, the CCITT codings, LZW, old and new JPEG, deflate (two numbers), PackBits, ThunderScan,
// NeXT, SGI's log codings, JBIG, LZMA, Zstandard, WebP and LERC.
bool compression_is_known(const TiffDirectory& directory)
{
    constexpr long long KNOWN[] = { 1, 2, 3, 4, 5, 6, 7, 8, 32771, 32773, 32766, 32809, 32946,
        34661, 34676, 34677, 34887, 34925, 50000, 50001 };
    return std::find(std::begin(KNOWN), std::end(KNOWN), directory.compression) != std::end(KNOWN);
}

bool samples_are_supported(const TiffDirectory& directory)
{
    constexpr long long FLOATING_POINT = 3;
    if (directory.sample_format == FLOATING_POINT)
        return directory.bits_per_sample <= 32
            || (directory.bits_per_sample == 64 && directory.samples_per_pixel == 1);
    return directory.bits_per_sample <= 16;
}

long long bytes_per_sample(long long bits)
{
    return std::max(1LL, (bits + 7) / 8);
}

} // namespace

bool is_tiff(Bytes bytes)
{
    for (const auto signature : { "II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv })
        if (starts_with(bytes, signature))
            return true;
    return false;
}

std::optional<cv::Size> tiff_size(Bytes bytes)
{
    const auto directory = tiff_directory(bytes);
    if (!directory)
        return std::nullopt;
    return plausible_size(directory->width, directory->height);
}

DeclaredPicture declared_tiff(Bytes bytes)
{
    // Without a directory the TIFF library tells what is wrong.
    const auto directory = tiff_directory(bytes);
    if (!directory)
        return {};
    if (!compression_is_known(*directory))
        throw ImageError(ImageProblem::damaged,
            "the TIFF data is compressed in a way no TIFF reader knows: refused as damaged");
    if (!samples_are_supported(*directory)) {
        constexpr long long FLOATING_POINT = 3;
        throw ImageError(ImageProblem::not_a_picture,
            "not a supported picture: TIFF samples of " + std::to_string(directory->bits_per_sample)
                + "-bit "
                + (directory->sample_format == FLOATING_POINT ? "floating point" : "integers")
                + " are not supported");
    }
    DeclaredPicture declared;
    declared.size = plausible_size(directory->width, directory->height);
    declared.picture_bytes = tiff_stored_bytes(bytes, *directory);
    declared.decoding_bytes_per_pixel = std::max(1LL, directory->samples_per_pixel)
        * bytes_per_sample(directory->bits_per_sample);
    return declared;
}

} // namespace plumvera
