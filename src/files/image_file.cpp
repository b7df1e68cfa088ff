#include "files/image_file.h"

#include "core/error.h"
#include "core/row_bands.h"
#include "files/image_header.h"
#include "files/path_text.h"

#include "codecs_module_loader.h"
#include "decoding_checks.h"
#include "image_limits.h"
#include "jpeg_reader.h"
#include "orientation.h"
#include "picture_extensions.h"
#include "pnm_reader.h"
#include "transparency.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plumvera {

namespace fs = std::filesystem;

ImageError::ImageError(ImageProblem problem, const std::string& reason)
    : Error(reason)
    , problem_(problem)
    , reason_(reason)
{ }

ImageError::ImageError(const fs::path& file, ImageProblem problem, const std::string& reason)
    : Error(path_text(file) + ": " + reason)
    , problem_(problem)
    , reason_(reason)
{ }

std::vector<std::string> picture_extensions()
{
    return { std::begin(PICTURE_EXTENSIONS), std::end(PICTURE_EXTENSIONS) };
}

std::vector<std::string> picture_format_names()
{
    return { std::begin(PICTURE_FORMAT_NAME_LIST), std::end(PICTURE_FORMAT_NAME_LIST) };
}

namespace {

// A failure while decoding: memory in the user's words, anything else as the data's fault.
ImageError image_error_of_failure(const std::exception_ptr& failure, const char* otherwise)
{
    if (ran_out_of_memory(failure))
        return ImageError(ImageProblem::no_memory, NOT_ENOUGH_MEMORY);
    return ImageError(ImageProblem::damaged, otherwise);
}

// Reads a file and decodes it; errors name the file.
template <typename Decode> cv::Mat read_and_decode(const fs::path& file, Decode&& decode_bytes)
{
    const std::vector<std::uint8_t> bytes = read_file_bytes(file);
    try {
        return decode_bytes(bytes);
    } catch (const ImageError& e) {
        throw ImageError(file, e.problem(), e.reason());
    }
}

cv::Mat to_rgba(cv::Mat decoded)
{
    if (decoded.depth() != CV_8U) {
        // Floating-point files hold levels from 0 to 1; integer ones up to 65535.
        const bool floating = decoded.depth() == CV_32F || decoded.depth() == CV_64F;
        decoded.convertTo(decoded, CV_8U, floating ? 255.0 : 1.0 / 257.0);
    }
    cv::Mat rgba;
    switch (decoded.channels()) {
    case 1:
        cv::cvtColor(decoded, rgba, cv::COLOR_GRAY2RGBA);
        break;
    case 3:
        cv::cvtColor(decoded, rgba, cv::COLOR_BGR2RGBA);
        break;
    case 4:
        cv::cvtColor(decoded, rgba, cv::COLOR_BGRA2RGBA);
        break;
    default:
        throw ImageError(ImageProblem::not_a_picture, "unsupported number of channels");
    }
    return rgba;
}

// OpenCV decodes to blue, green, red. Swapping in place keeps the one decoded buffer; OpenCV's
// in-place colour conversion would first copy the whole image.
void swap_red_and_blue(cv::Mat& image)
{
    CV_Assert(image.type() == CV_8UC3);
    cv::parallel_for_(
        cv::Range(0, image.rows),
        [&image](const cv::Range& rows) {
            for (int y = rows.start; y < rows.end; ++y) {
                auto* pixel = image.ptr<std::uint8_t>(y);
                for (int x = 0; x < image.cols; ++x, pixel += 3)
                    std::swap(pixel[0], pixel[2]);
            }
        },
        row_bands(image.rows));
}

// The decoded picture as 8-bit red, green and blue, an alpha channel laid on white paper; what
// has none decodes to the same colours as OpenCV's own colour decoding gives.
cv::Mat rgb_of_decoded(std::span<const std::uint8_t> bytes, cv::Mat decoded)
{
    if (decoded.channels() == 4 && has_transparency(decoded))
        return on_white_paper(decoded);
    if (decoded.depth() == CV_8U && decoded.channels() == 4) {
        // Opaque, or an alpha byte nobody wrote: the stored colours, without decoding the file
        // again.
        cv::Mat rgb;
        cv::cvtColor(decoded, rgb, cv::COLOR_BGRA2RGB);
        return rgb;
    }
    if (decoded.depth() == CV_8U && decoded.channels() == 3) {
        swap_red_and_blue(decoded);
        return decoded;
    }
    if (decoded.depth() == CV_8U && decoded.channels() == 1) {
        cv::Mat rgb;
        cv::cvtColor(decoded, rgb, cv::COLOR_GRAY2RGB);
        return rgb;
    }
    // Deeper levels without transparency: OpenCV's own conversion to 8-bit colour, as opaque
    // pictures have always been read, the deep picture let go first (a 16-bit RGBA one holds 8
    // bytes a pixel). Where that refuses what the unchanged decoding read (a tiled 16-bit TIFF,
    // floating point), it is decoded unchanged again and the levels are scaled here.
    decoded.release();
    cv::Mat rgb;
    try {
        rgb = decode_with_codecs(bytes, codecs::COLOR);
    } catch (const ImageError&) {
        cv::cvtColor(
            to_rgba(decode_with_codecs(bytes, codecs::UNCHANGED)), rgb, cv::COLOR_RGBA2RGB);
        return rgb;
    }
    swap_red_and_blue(rgb);
    return rgb;
}

// What OpenCV decodes, with its own channels and depth, and the pixels a gray PNG's transparent
// level marks.
struct CodecsPicture
{
    cv::Mat decoded;
    cv::Mat transparent;
};

CodecsPicture decode_unchanged_with_codecs(std::span<const std::uint8_t> bytes)
{
    if (webp_alpha_unflagged(bytes)) {
        // Read as libwebp reads it: with the alpha its chunk holds. A WebP is small beside its
        // pixels, so a copy with the header mended costs little.
        std::vector<std::uint8_t> mended(bytes.begin(), bytes.end());
        constexpr std::size_t WEBP_FLAGS = 20;
        constexpr std::uint8_t ALPHA_FLAG = 0x10;
        mended[WEBP_FLAGS] |= ALPHA_FLAG;
        return decode_unchanged_with_codecs(mended);
    }
    CodecsPicture picture { decode_with_codecs(bytes, codecs::UNCHANGED), {} };
    if (picture.decoded.channels() == 1)
        if (const std::optional<int> level = png_gray_transparent_level(bytes))
            picture.transparent = picture.decoded == *level;
    return picture;
}

// The colours of what OpenCV decoded, the transparent level laid on white paper.
cv::Mat rgb_of_codecs_picture(std::span<const std::uint8_t> bytes, CodecsPicture picture)
{
    cv::Mat rgb = rgb_of_decoded(bytes, std::move(picture.decoded));
    if (!picture.transparent.empty())
        rgb.setTo(cv::Scalar::all(255), picture.transparent);
    return rgb;
}

cv::Mat decode_rgb_with_codecs(std::span<const std::uint8_t> bytes)
{
    return rgb_of_codecs_picture(bytes, decode_unchanged_with_codecs(bytes));
}

// Runs the direct JPEG reader; none when it leaves the file to OpenCV.
template <typename Decode> std::optional<cv::Mat> decoded_jpeg(Decode&& decode_jpeg)
{
    try {
        return decode_jpeg();
    } catch (const ImageError&) {
        throw;
    } catch (...) {
        // Allocating the picture is what can fail here.
        throw image_error_of_failure(std::current_exception(), "the JPEG data cannot be decoded");
    }
}

// A JPEG goes straight to RGB, a PNM through its own reader, everything else through OpenCV.
// Transparent pixels become white paper, and the picture is turned upright as its orientation
// tag asks. The bytes have passed check_before_decoding.
cv::Mat checked_rgb(std::span<const std::uint8_t> bytes, int orientation)
{
    if (auto rgb = decoded_jpeg([&] { return decode_jpeg_rgb(bytes); }))
        return upright(std::move(*rgb), orientation);
    // PNM is read here, as its format defines its levels; OpenCV's reader takes them unscaled.
    if (picture_format(bytes) == PictureFormat::pnm)
        return upright(decode_pnm_rgb(bytes), orientation);
    return upright(decode_rgb_with_codecs(bytes), orientation);
}

cv::Mat decode_rgb(std::span<const std::uint8_t> bytes)
{
    check_before_decoding(bytes);
    return checked_rgb(bytes, stored_orientation(bytes));
}

// A gray picture as 8-bit levels, as the colour reading makes them: 16 bits by their high byte,
// as OpenCV's own colour decoding takes them, floating point from 0 to 1 scaled as to_rgba
// scales it; the decoded levels themselves where they are 8-bit already. None for colour.
std::optional<cv::Mat> eight_bit_gray(cv::Mat decoded)
{
    if (decoded.channels() != 1)
        return std::nullopt;
    if (decoded.depth() == CV_8U)
        return decoded;
    if (decoded.depth() == CV_32F || decoded.depth() == CV_64F) {
        cv::Mat gray;
        decoded.convertTo(gray, CV_8U, 255.0);
        return gray;
    }
    if (decoded.depth() != CV_16U)
        return std::nullopt;
    cv::Mat gray(decoded.size(), CV_8UC1);
    cv::parallel_for_(
        cv::Range(0, decoded.rows),
        [&](const cv::Range& rows) {
            for (int y = rows.start; y < rows.end; ++y) {
                const auto* in = decoded.ptr<std::uint16_t>(y);
                auto* out = gray.ptr<std::uint8_t>(y);
                for (int x = 0; x < decoded.cols; ++x)
                    out[x] = static_cast<std::uint8_t>(in[x] >> 8);
            }
        },
        row_bands(decoded.rows));
    return gray;
}

// The gray levels of a picture OpenCV decodes: a gray one stays one gray picture, its
// transparent level laid on white paper, never made colour and gray again; others are the gray
// of their colours.
cv::Mat decode_gray_with_codecs(std::span<const std::uint8_t> bytes, int orientation)
{
    CodecsPicture picture = decode_unchanged_with_codecs(bytes);
    if (auto gray = eight_bit_gray(picture.decoded)) {
        picture.decoded.release();
        if (!picture.transparent.empty())
            gray->setTo(cv::Scalar::all(255), picture.transparent);
        return upright(std::move(*gray), orientation);
    }
    // Made gray before it is turned: the turn then moves one gray picture, not a colour one.
    cv::Mat gray;
    cv::cvtColor(rgb_of_codecs_picture(bytes, std::move(picture)), gray, cv::COLOR_RGB2GRAY);
    return upright(std::move(gray), orientation);
}

// The gray levels: a photo's stored luma where the JPEG holds one, without decoding its colours;
// otherwise the gray of the colour picture.
cv::Mat decode_gray(std::span<const std::uint8_t> bytes)
{
    check_before_decoding(bytes);
    const int orientation = stored_orientation(bytes);
    if (auto gray = decoded_jpeg([&] { return decode_jpeg_gray(bytes); }))
        return upright(std::move(*gray), orientation);
    if (picture_format(bytes) == PictureFormat::pnm) {
        cv::Mat gray;
        cv::cvtColor(checked_rgb(bytes, orientation), gray, cv::COLOR_RGB2GRAY);
        return gray;
    }
    return decode_gray_with_codecs(bytes, orientation);
}

} // namespace

ImageProblem problem_of_failure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ImageError& error) {
        return error.problem();
    } catch (...) {
        return ran_out_of_memory(failure) ? ImageProblem::no_memory : ImageProblem::other;
    }
}

cv::Mat decode_rgb_image(std::span<const std::uint8_t> bytes)
{
    return decode_rgb(bytes);
}

cv::Mat decode_gray_image(std::span<const std::uint8_t> bytes)
{
    return decode_gray(bytes);
}

cv::Mat read_gray_image(const fs::path& file)
{
    return read_and_decode(file, decode_gray);
}

std::vector<std::uint8_t> encode_gray_png(const cv::Mat& gray)
{
    CV_Assert(gray.type() == CV_8UC1);
    return encode_png_with_codecs(gray);
}

cv::Mat read_rgb_image(const fs::path& file)
{
    return read_and_decode(file, decode_rgb_image);
}

} // namespace plumvera
