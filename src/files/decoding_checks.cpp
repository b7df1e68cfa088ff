#include "decoding_checks.h"

#include "files/image_file.h"

#include "image_limits.h"
#include "picture_extensions.h"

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

// Refuses a JPEG cut short or of endless scans; the size its frame declares, from the same walk
// over the stream.
std::optional<cv::Size> checked_jpeg_size(std::span<const std::uint8_t> bytes)
{
    const auto jpeg = jpeg_layout(bytes);
    if (!jpeg || !jpeg->complete)
        throw ImageError(
            ImageProblem::damaged, "the JPEG data is incomplete (the file was cut short)");
    if (jpeg->scans > MOST_JPEG_SCANS)
        throw ImageError(ImageProblem::damaged,
            "the JPEG data holds " + std::to_string(jpeg->scans)
                + " scans, more than any camera or program writes: refused as damaged");
    return jpeg->frame;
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
        // Lossless WebP can code a blank page in almost nothing; real pages hold ink.
        return 32'768;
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

    // A JPEG's stream is walked once: for its completeness, its scans and its size.
    const auto size
        = *format == PictureFormat::jpeg ? checked_jpeg_size(bytes) : declared_size(bytes);
    if (!size)
        return *format; // the decoder says what is wrong
    if (size->width > LONGEST_SIDE || size->height > LONGEST_SIDE)
        throw ImageError(ImageProblem::too_large,
            "the image is too large to open: " + dimensions_text(*size) + ", a side over "
                + std::to_string(LONGEST_SIDE) + " pixels");
    const long long pixels = static_cast<long long>(size->width) * size->height;
    if (pixels > image_pixel_limit())
        throw ImageError(ImageProblem::too_large,
            "the image is too large to open: " + dimensions_text(*size) + ", over the limit of "
                + std::to_string(image_pixel_limit() / 1'000'000) + " megapixels");
    if (pixels > SMALLEST_CHECKED_FOR_BOMBS
        && pixels / static_cast<long long>(bytes.size()) > most_pixels_per_byte(*format))
        throw ImageError(ImageProblem::damaged,
            "the file claims " + dimensions_text(*size) + " in only " + std::to_string(bytes.size())
                + " bytes, far fewer than any picture needs: refused as a decompression bomb");
    return *format;
}

} // namespace plumvera
