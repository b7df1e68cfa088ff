#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <optional>
#include <span>

namespace plumvera {

// What an image file says of itself before any pixel is decoded.

// The formats the program opens, told by their first bytes.
enum class PictureFormat { png, jpeg, bmp, tiff, webp, pnm, heif };

// None for any other format (JPEG 2000, GIF, HDR, OpenEXR, Sun raster, PFM, AVIF, ...), for bytes
// that are no picture, and for HEIC and HEIF in a build without their reader.
std::optional<PictureFormat> picture_format(std::span<const std::uint8_t> bytes);

// The width and height a PNG, JPEG, BMP, TIFF, WebP or PNM (P1-P6) file declares in its header,
// or a HEIF file for its primary picture; none for other formats and for headers too short or
// damaged to say.
std::optional<cv::Size> declared_size(std::span<const std::uint8_t> bytes);

// True when a PNG's chunks, each by its declared length, lie inside the file up to the end chunk:
// false for a file cut short, and for a chunk claiming more than the file holds, which the PNG
// library would allocate before reading.
bool png_chunks_fit(std::span<const std::uint8_t> bytes);

// A gray PNG's transparent level (its tRNS chunk), as the decoder hands the levels back: 1-, 2- and
// 4-bit levels stretched to 0..255, 8- and 16-bit ones as stored. None for other PNGs.
std::optional<int> png_gray_transparent_level(std::span<const std::uint8_t> bytes);

// True when a WebP holds an alpha chunk while its extended header says it has none; libwebp's
// decoder uses the chunk, readers that trust the header drop it.
bool webp_alpha_unflagged(std::span<const std::uint8_t> bytes);

// False when a TIFF's first directory names a compression no TIFF library decodes; its data would
// come out as a black page.
bool tiff_compression_is_known(std::span<const std::uint8_t> bytes);

// The markers of a JPEG stream, walked without decoding.
struct JpegLayout
{
    bool complete = false; // the stream reaches its end-of-image marker
    int scans = 0; // start-of-scan markers before it
    std::optional<cv::Size> frame; // as the first frame header declares it
};

// None when the bytes do not start like a JPEG stream.
std::optional<JpegLayout> jpeg_layout(std::span<const std::uint8_t> bytes);

// True when the bytes start like a JPEG stream whose entropy-coded data stops before the
// end-of-image marker, as a download cut short does; such files decode "successfully" to gray.
bool is_truncated_jpeg(std::span<const std::uint8_t> bytes);

} // namespace plumvera
