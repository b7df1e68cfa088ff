#include "decoding_checks.h"

#include "files/image_file.h"

#include "image_limits.h"
#include "picture_extensions.h"

#include <algorithm>
#include <optional>
#include <string>

namespace plumvera {

namespace {

// A progressive JPEG has about ten scans; no encoder writes a hundred. Each scan is a pass over
// the whole picture, so thousands of empty ones take minutes to decode.
constexpr int MOST_JPEG_SCANS = 100;

std::string dimensions_text(cv::Size size)
{
    return std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels";
}

// Each scan sends the decoder over the blocks of its components, whatever few bytes it holds:
// an arithmetic-coded scan can code a blank page's blocks in almost nothing. On a picture checked
// for bombs, the blocks of all its scans together are held to this many for each byte of the
// scans themselves (their headers and coded data; other segments can be padded at will). A
// progressive phone photo passes over well under one block a byte, a blank progressive CMYK page
// over a few dozen; a blank page's scan repeated reaches thousands.
constexpr long long MOST_JPEG_BLOCK_VISITS_PER_BYTE = 64;

// A scan of several passes is decoded into the coefficients of every block of the frame, kept
// until the last scan: 64 coefficients of 2 bytes each.
constexpr long long JPEG_BUFFERED_BYTES_PER_BLOCK = 128;

// PNG decoders refuse a side longer than a million pixels: libpng's own limit.
constexpr long long PNG_LONGEST_SIDE = 1'000'000;

// The decoder's own buffers and the picture it hands back may take this much at most: a
// 400-megapixel picture of 8-bit gray, colour, or gray in floating point fits, a 16-bit colour
// one of 400 megapixels (3.2 GB) or a progressive CMYK JPEG of 400 megapixels (3.2 GB of
// coefficients) does not.
constexpr long long DECODING_MEMORY_BUDGET = 2'000'000'000;

// Refuses a JPEG cut short or of endless scans.
JpegLayout checked_jpeg_layout(std::span<const std::uint8_t> bytes)
{
    const auto jpeg = jpeg_layout(bytes);
    if (!jpeg || !jpeg->complete)
        throw ImageError(
            ImageProblem::damaged, "the JPEG data is incomplete (the file was cut short)");
    if (jpeg->scans > MOST_JPEG_SCANS)
        throw ImageError(ImageProblem::damaged,
            "the JPEG data holds " + std::to_string(jpeg->scans)
                + " scans, more than any camera or program writes: refused as damaged");
    return *jpeg;
}

long long bytes_per_sample(long long bits)
{
    return std::max(1LL, (bits + 7) / 8);
}

// The bits of a PNG pixel as stored, and the channels and bytes a sample the decoder hands back:
// palette and gray with alpha come back as blue, green, red and alpha.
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

int png_stored_channels(int colour_type)
{
    constexpr int STORED[] = { 1, 0, 3, 1, 2, 0, 4 };
    return colour_type >= 0 && colour_type <= 6 ? std::max(1, STORED[colour_type]) : 1;
}

// The bytes the decoder holds at most while decoding, its own buffers and the picture it hands
// back; none where the header does not say.
std::optional<long long> decoding_memory(std::span<const std::uint8_t> bytes, PictureFormat format,
    long long pixels, const JpegLayout* jpeg)
{
    switch (format) {
    case PictureFormat::jpeg: {
        // Colour (three bytes a pixel) on the colour route; the coefficients of a stream of
        // several scans besides.
        constexpr long long RGB = 3;
        const long long buffered = jpeg != nullptr && jpeg->scans > 1
            ? jpeg->frame_blocks * JPEG_BUFFERED_BYTES_PER_BLOCK
            : 0;
        return pixels * RGB + buffered;
    }
    case PictureFormat::png: {
        const auto header = png_header(bytes);
        if (!header)
            return std::nullopt;
        return pixels * png_channels(header->colour_type) * bytes_per_sample(header->bit_depth);
    }
    case PictureFormat::tiff: {
        const auto tiff = tiff_content(bytes);
        if (!tiff)
            return std::nullopt;
        return pixels * std::max(1LL, tiff->samples_per_pixel)
            * bytes_per_sample(tiff->bits_per_sample);
    }
    case PictureFormat::webp:
        // Blue, green, red and alpha; a lossless stream is first decoded whole into 4 bytes a
        // pixel of its own.
        return pixels * (webp_is_lossless(bytes) ? 8 : 4);
    case PictureFormat::bmp:
        return pixels * 4;
    case PictureFormat::pnm:
        return std::nullopt; // read row by row by the program's own reader
    }
    return std::nullopt;
}

// The most pixels a file of the format may claim per byte. A PNG's deflate packs its rows of
// bits, so the more bits a pixel, the fewer pixels a byte.
long long most_pixels_per_byte_of(std::span<const std::uint8_t> bytes, PictureFormat format)
{
    if (format == PictureFormat::png)
        if (const auto header = png_header(bytes)) {
            const long long bits = static_cast<long long>(header->bit_depth)
                * png_stored_channels(header->colour_type);
            return std::max(1LL, most_pixels_per_byte(format) / std::max(1LL, bits));
        }
    return most_pixels_per_byte(format);
}

// The bytes that can hold a picture, so that padding a file makes no bomb look like a picture:
// a TIFF's strips or tiles without the zeros after their data, a PNG's image data chunks, a
// WebP's stream; the whole file for other formats (a JPEG's scans are held to their bytes
// below).
long long picture_bytes(std::span<const std::uint8_t> bytes, PictureFormat format)
{
    std::optional<std::uint64_t> held;
    if (format == PictureFormat::tiff)
        if (const auto tiff = tiff_content(bytes))
            held = tiff->stored_bytes;
    if (format == PictureFormat::png)
        held = png_image_data_bytes(bytes);
    if (format == PictureFormat::webp)
        held = webp_image_data_bytes(bytes);
    const auto file = static_cast<long long>(bytes.size());
    return held ? std::max(1LL, std::min(file, static_cast<long long>(*held))) : file;
}

// TIFF samples the decoders do not take, told as such rather than as damage: integers of more
// than 16 bits, and 64-bit floating point but in gray.
void refuse_unsupported_samples(std::span<const std::uint8_t> bytes)
{
    const auto tiff = tiff_content(bytes);
    if (!tiff)
        return;
    constexpr long long FLOATING_POINT = 3;
    const bool floating = tiff->sample_format == FLOATING_POINT;
    const bool supported = floating ? tiff->bits_per_sample <= 32
            || (tiff->bits_per_sample == 64 && tiff->samples_per_pixel == 1)
                                    : tiff->bits_per_sample <= 16;
    if (!supported)
        throw ImageError(ImageProblem::not_a_picture,
            "not a supported picture: TIFF samples of " + std::to_string(tiff->bits_per_sample)
                + "-bit " + (floating ? "floating point" : "integers") + " are not supported");
}

std::string megabytes_text(long long bytes)
{
    return std::to_string((bytes + 999'999) / 1'000'000) + " MB";
}

} // namespace

long long most_pixels_per_byte(PictureFormat format)
{
    switch (format) {
    case PictureFormat::png:
        // Deflate packs at most 1032 bytes in one, and a byte holds 8 one-bit pixels: 8256.
        return 16'384;
    case PictureFormat::jpeg:
        // The first scan spends at least a bit on every 8 x 8 block: 512 pixels a byte, and real
        // pages reach half that. A progressive stream may leave that scan out and code a flat page
        // in its headers alone (over 100 000 pixels a byte at 16 megapixels), and a colour one
        // at 2 000 pixels a byte costs a decoder over 5 s; both are refused.
        return 1'024;
    case PictureFormat::bmp:
        // Run-length coding: 255 pixels in 2 bytes.
        return 1'024;
    case PictureFormat::tiff:
        // Fax coding spends about a bit on a blank row: 8 pixels a byte per pixel of width.
        return 65'536;
    case PictureFormat::webp:
        // Lossless WebP can code a blank page in almost nothing; real pages hold ink, and reach
        // a fifth of this. A blank page of 200 megapixels at four times it costs 10 s and 1.4 GB.
        return 8'192;
    case PictureFormat::pnm:
        // Raw: 8 one-bit pixels a byte at most.
        return 64;
    case PictureFormat::heif:
        // HEVC's arithmetic coding spends a fraction of a bit on a flat block; an encoder's blank
        // page reaches about 4 000 pixels a byte, a phone photo a few.
        return 32'768;
    }
    return 0;
}

PictureFormat check_before_decoding(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        throw ImageError(ImageProblem::empty, "the file is empty");
    if (bytes.size() > LARGEST_IMAGE_FILE)
        throw ImageError(ImageProblem::too_large, "the file is too large to open (over 2 GB)");
    const auto format = picture_format(bytes);
    if (!format)
        throw ImageError(ImageProblem::not_a_picture,
            std::string("not a supported picture (") + PICTURE_FORMAT_NAMES + " files open)");
    if (*format == PictureFormat::png && !png_chunks_fit(bytes))
        throw ImageError(ImageProblem::damaged,
            "the PNG data is damaged or cut short: it ends inside a part it declares");
    if (*format == PictureFormat::tiff && !tiff_compression_is_known(bytes))
        throw ImageError(ImageProblem::damaged,
            "the TIFF data is compressed in a way no TIFF reader knows: refused as damaged");

    if (*format == PictureFormat::tiff)
        refuse_unsupported_samples(bytes);

    // A JPEG's stream is walked once: for its completeness, its scans, their cost and its size.
    std::optional<JpegLayout> jpeg;
    if (*format == PictureFormat::jpeg)
        jpeg = checked_jpeg_layout(bytes);
    const auto size = jpeg ? jpeg->frame : declared_size(bytes);
    if (!size)
        return *format; // the decoder says what is wrong
    const long long longest
        = *format == PictureFormat::png ? PNG_LONGEST_SIDE : static_cast<long long>(LONGEST_SIDE);
    if (size->width > longest || size->height > longest)
        throw ImageError(ImageProblem::too_large,
            "the image is too large to open: " + dimensions_text(*size) + ", a side over "
                + std::to_string(longest) + " pixels");
    const long long pixels = static_cast<long long>(size->width) * size->height;
    if (pixels > image_pixel_limit())
        throw ImageError(ImageProblem::too_large,
            "the image is too large to open: " + dimensions_text(*size) + ", over the limit of "
                + std::to_string(image_pixel_limit() / 1'000'000) + " megapixels");
    const long long held = picture_bytes(bytes, *format);
    const std::string claim = "the file claims " + dimensions_text(*size) + " in only "
        + std::to_string(held) + " bytes";
    if (pixels > SMALLEST_CHECKED_FOR_BOMBS) {
        if (pixels / held > most_pixels_per_byte_of(bytes, *format))
            throw ImageError(ImageProblem::damaged,
                claim
                    + " of picture, far fewer than any picture needs: refused as a decompression "
                      "bomb");
        if (jpeg
            && jpeg->block_visits / std::max(1LL, jpeg->scan_bytes)
                > MOST_JPEG_BLOCK_VISITS_PER_BYTE)
            throw ImageError(ImageProblem::damaged,
                "the file's " + std::to_string(jpeg->scans) + " scans pass "
                    + std::to_string(jpeg->block_visits) + " times over the blocks of "
                    + dimensions_text(*size) + " in only " + std::to_string(jpeg->scan_bytes)
                    + " bytes, far fewer than any picture needs: refused as a decompression bomb");
    }
    const auto memory = decoding_memory(bytes, *format, pixels, jpeg ? &*jpeg : nullptr);
    if (memory && *memory > DECODING_MEMORY_BUDGET)
        throw ImageError(ImageProblem::too_large,
            "the image is too large to open: " + dimensions_text(*size) + " would take "
                + megabytes_text(*memory) + " to decode, over the limit of "
                + megabytes_text(DECODING_MEMORY_BUDGET));
    return *format;
}

} // namespace plumvera
