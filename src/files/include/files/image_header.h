#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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

// The bytes of a PNG's image data chunks, and of a WebP's picture (its stream, with its alpha),
// within the length its header declares: what can hold pixels, whatever else pads the file. None
// when the file is not one, or its chunks run past its end.
std::optional<std::uint64_t> png_image_data_bytes(std::span<const std::uint8_t> bytes);
std::optional<std::uint64_t> webp_image_data_bytes(std::span<const std::uint8_t> bytes);

// True when a WebP's picture is a lossless stream, with its chunk header or without.
bool webp_is_lossless(std::span<const std::uint8_t> bytes);

// False when a TIFF's first directory names a compression no TIFF library decodes; its data would
// come out as a black page.
bool tiff_compression_is_known(std::span<const std::uint8_t> bytes);

// What a TIFF's first directory says of its pixels, as the TIFF library reads it.
struct TiffContent
{
    long long bits_per_sample = 1;
    long long samples_per_pixel = 1;
    long long sample_format = 1; // 1 unsigned, 2 signed integers, 3 floating point
    // The bytes of the file its strips or tiles cover, each counted once, compressed ones without
    // the zero bytes they end in; none when it lists no strip or tile.
    std::optional<std::uint64_t> stored_bytes;
};
std::optional<TiffContent> tiff_content(std::span<const std::uint8_t> bytes);

// A PNG's header: its size, bits per sample and colour type (0 gray, 2 RGB, 3 palette, 4 gray
// and alpha, 6 RGBA).
struct PngHeader
{
    cv::Size size;
    int bit_depth;
    int colour_type;
};
std::optional<PngHeader> png_header(std::span<const std::uint8_t> bytes);

// The PNG without its ancillary chunks but the transparency: text, compressed text, profiles and
// the rest, which the PNG library would inflate and keep (a thousand text chunks of 8 MB each
// are 8 GB) and the picture's pixels never use. None when it holds no such chunk, or its chunks
// run past its end.
std::optional<std::vector<std::uint8_t>> png_without_ancillary_chunks(
    std::span<const std::uint8_t> bytes);

// The markers of a JPEG stream, walked without decoding.
struct JpegLayout
{
    bool complete = false; // the stream reaches its end-of-image marker
    int scans = 0; // start-of-scan markers before it
    std::optional<cv::Size> frame; // as the first frame header declares it
    long long frame_blocks = 0; // the 8 x 8 blocks of all the frame's components
    // The blocks the decoder passes over, summed over the scans: a scan of one component passes
    // over its blocks, one of several over every block of the frame.
    long long block_visits = 0;
    long long scan_bytes = 0; // the scans' headers and coded data
};

// None when the bytes do not start like a JPEG stream.
std::optional<JpegLayout> jpeg_layout(std::span<const std::uint8_t> bytes);

// True when the bytes start like a JPEG stream whose entropy-coded data stops before the
// end-of-image marker, as a download cut short does; such files decode "successfully" to gray.
bool is_truncated_jpeg(std::span<const std::uint8_t> bytes);

} // namespace plumvera
