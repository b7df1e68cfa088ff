#include "decoding_checks.h"

#include "files/image_file.h"

#include "image_limits.h"
#include "picture_extensions.h"

#include <algorithm>
#include <optional>
#include <string>

namespace plumvera {

namespace {

// The decoder's own buffers and the picture it hands back may take this much at most: a
// 400-megapixel picture of 8-bit gray, colour, or gray in floating point fits, a 16-bit colour
// one of 400 megapixels (3.2 GB) or a progressive CMYK JPEG of 400 megapixels (3.2 GB of
// coefficients) does not.
constexpr long long DECODING_MEMORY_BUDGET = 2'000'000'000;

std::string dimensions_text(cv::Size size)
{
    return std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels";
}

std::string megabytes_text(long long bytes)
{
    return std::to_string((bytes + 999'999) / 1'000'000) + " MB";
}

// The bytes that can hold the picture, the whole file where the format does not tell them apart
// (a JPEG's scans are held to their own bytes by its passes).
long long picture_bytes(std::span<const std::uint8_t> bytes, const DeclaredPicture& declared)
{
    const auto file = static_cast<long long>(bytes.size());
    if (!declared.picture_bytes)
        return file;
    return std::max(1LL, std::min(file, static_cast<long long>(*declared.picture_bytes)));
}

void refuse_bombs(std::span<const std::uint8_t> bytes, const FormatRules& rules,
    const DeclaredPicture& declared, long long pixels)
{
    const long long held = picture_bytes(bytes, declared);
    if (pixels / held > declared.most_pixels_per_byte.value_or(rules.most_pixels_per_byte))
        throw ImageError(ImageProblem::damaged,
            "the file claims " + dimensions_text(*declared.size) + " in only "
                + std::to_string(held)
                + " bytes of picture, far fewer than any picture needs: refused as a "
                  "decompression bomb");
    if (const auto& passes = declared.block_passes)
        if (passes->block_visits / std::max(1LL, passes->coded_bytes)
            > passes->most_visits_per_byte)
            throw ImageError(ImageProblem::damaged,
                "the file's " + std::to_string(passes->passes) + " scans pass "
                    + std::to_string(passes->block_visits) + " times over the blocks of "
                    + dimensions_text(*declared.size) + " in only "
                    + std::to_string(passes->coded_bytes)
                    + " bytes, far fewer than any picture needs: refused as a decompression bomb");
}

} // namespace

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
    // The header is read once, its format's own refusals first.
    const FormatRules& rules = format_rules(*format);
    const DeclaredPicture declared = rules.declared_picture(bytes);
    if (!declared.size)
        return *format; // the decoder says what is wrong
    const cv::Size size = *declared.size;
    if (size.width > rules.longest_side || size.height > rules.longest_side)
        throw ImageError(ImageProblem::too_large,
            "the image is too large to open: " + dimensions_text(size) + ", a side over "
                + std::to_string(rules.longest_side) + " pixels");
    const long long pixels = static_cast<long long>(size.width) * size.height;
    if (pixels > image_pixel_limit())
        throw ImageError(ImageProblem::too_large,
            "the image is too large to open: " + dimensions_text(size) + ", over the limit of "
                + std::to_string(image_pixel_limit() / 1'000'000) + " megapixels");
    if (pixels > SMALLEST_CHECKED_FOR_BOMBS)
        refuse_bombs(bytes, rules, declared, pixels);
    if (declared.decoding_bytes_per_pixel) {
        const long long memory
            = pixels * *declared.decoding_bytes_per_pixel + declared.decoding_buffer_bytes;
        if (memory > DECODING_MEMORY_BUDGET)
            throw ImageError(ImageProblem::too_large,
                "the image is too large to open: " + dimensions_text(size) + " would take "
                    + megabytes_text(memory) + " to decode, over the limit of "
                    + megabytes_text(DECODING_MEMORY_BUDGET));
    }
    return *format;
}

} // namespace plumvera
