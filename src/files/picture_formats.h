#pragma once

// The formats the reader opens, each by its rules in one table: how its first bytes tell it, the
// size its header declares, what the checks before decoding read of it, the most pixels a byte of
// it may claim, and where it keeps its orientation tag. The rules themselves live in a file of
// their own for each format (png_header.cpp, jpeg_header.cpp, ...). The build's table of formats
// (cmake/PictureFormats.cmake: names, extensions, media types) lists the same formats.

#include "byte_reading.h"

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace plumvera {

enum class PictureFormat { png, jpeg, bmp, tiff, webp, pnm, heif };

// A stream decoded in passes over its blocks, as a JPEG's scans are.
struct BlockPasses
{
    int passes = 0;
    long long block_visits = 0; // the blocks the decoder passes over, summed over the passes
    long long coded_bytes = 0; // the passes' own bytes: their headers and coded data
    long long most_visits_per_byte = 0; // beyond this on a picture checked for bombs, a bomb
};

// What a file's header declares of its picture, read once for the checks before decoding.
struct DeclaredPicture
{
    // None when the header is too short or damaged to say: the decoder then tells what is wrong.
    std::optional<cv::Size> size;
    // The bytes that can hold the picture, so that padding a file makes no bomb look like a
    // picture; none where that is the whole file.
    std::optional<std::uint64_t> picture_bytes;
    // The most pixels this file may claim per byte of picture, when it is not its format's figure.
    std::optional<long long> most_pixels_per_byte;
    // The bytes the decoder holds for each pixel at most, its own buffers and the picture it hands
    // back, and its buffers besides; none where the header does not say.
    std::optional<long long> decoding_bytes_per_pixel;
    long long decoding_buffer_bytes = 0;
    std::optional<BlockPasses> block_passes;
};

struct FormatRules
{
    PictureFormat format;
    // Its names in the build's table of formats, one line each.
    std::array<std::string_view, 2> names;
    // False for HEIC and HEIF in a build without their reader.
    bool opens;
    bool (*has_signature)(Bytes bytes);
    // The width and height its header declares; none for headers too short or damaged to say.
    std::optional<cv::Size> (*declared_size)(Bytes bytes);
    // What the checks before decoding read of a file of the format's signature; throws ImageError
    // for what the format's own rules refuse.
    DeclaredPicture (*declared_picture)(Bytes bytes);
    // The most pixels a file of the format may claim per byte of picture, once it claims more than
    // SMALLEST_CHECKED_FOR_BOMBS. Each is set from what the format's coding can reach at best and
    // well above what real pictures reach (figures in the README), far below what bombs claim.
    long long most_pixels_per_byte;
    // The longest side its decoder takes.
    long long longest_side;
    // The EXIF orientation the file stores for its reader to apply; none for a format whose
    // decoder applies its own, or that keeps none.
    std::optional<int> (*orientation)(Bytes bytes);
};

// A declared width and height, or none beyond what any decoder accepts (an int's range) and for
// zero.
inline std::optional<cv::Size> plausible_size(long long width, long long height)
{
    constexpr long long LARGEST = 1LL << 30;
    if (width <= 0 || height <= 0 || width > LARGEST || height > LARGEST)
        return std::nullopt;
    return cv::Size(static_cast<int>(width), static_cast<int>(height));
}

// Every format, in the order their signatures are tried and the build's table lists them.
std::span<const FormatRules> picture_format_rules();

const FormatRules& format_rules(PictureFormat format);

// The longest side a picture may have: OpenCV's decoders refuse longer ones, and here they are
// refused in words before any decoder sees them.
inline constexpr int LONGEST_SIDE = 1 << 20;

// None for any other format (JPEG 2000, GIF, HDR, OpenEXR, Sun raster, PFM, AVIF, ...), for bytes
// that are no picture, and for HEIC and HEIF in a build without their reader.
std::optional<PictureFormat> picture_format(Bytes bytes);

// The width and height a PNG, JPEG, BMP, TIFF, WebP or PNM (P1-P6) file declares in its header,
// or a HEIF file for its primary picture; none for other formats and for headers too short or
// damaged to say.
std::optional<cv::Size> declared_size(Bytes bytes);

// Cameras store the sensor's pixels as they come and tag the file with how to turn them for
// viewing: the EXIF orientation, 1 (as stored) to 8. The one a file of the format asks its reader
// to apply: from a JPEG's EXIF segment, a PNG's eXIf chunk or a WebP's EXIF chunk. 1 when there is
// none, or it is damaged or out of range, and for a TIFF, whose decoder applies its own tag.
int stored_orientation(Bytes bytes, PictureFormat format);

} // namespace plumvera
