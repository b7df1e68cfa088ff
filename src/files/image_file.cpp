#include "files/image_file.h"

#include "files/path_text.h"
#include "processing/error.h"
#include "processing/row_bands.h"

#include "codecs_module_loader.h"
#include "jpeg_reader.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

namespace plumvera {

namespace fs = std::filesystem;

ImageError::ImageError(const std::string& reason)
    : Error(reason)
    , reason_(reason)
{ }

ImageError::ImageError(const fs::path& file, const std::string& reason)
    : Error(path_text(file) + ": " + reason)
    , reason_(reason)
{ }

bool has_image_extension(const fs::path& file)
{
    std::string extension = path_text(file.extension());
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const char* known : { ".png", ".jpg", ".jpeg", ".bmp", ".tif", ".tiff", ".webp" })
        if (extension == known)
            return true;
    return false;
}

std::vector<std::uint8_t> read_file_bytes(const fs::path& file)
{
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (!fs::exists(status))
        throw ImageError(file, "no such file");
    if (fs::is_directory(status))
        throw ImageError(file, "is a folder, not an image file");

    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw ImageError(file, "cannot be opened for reading");
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0)
        throw ImageError(file, "cannot be read");
    in.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
        throw ImageError(file, "cannot be read");
    return bytes;
}

namespace {

constexpr std::uint8_t MARKER = 0xFF;
constexpr std::uint8_t SOI = 0xD8;
constexpr std::uint8_t EOI = 0xD9;
constexpr std::uint8_t SOS = 0xDA;

bool is_restart_marker(std::uint8_t code)
{
    return code >= 0xD0 && code <= 0xD7;
}

} // namespace

bool is_truncated_jpeg(std::span<const std::uint8_t> bytes)
{
    const std::size_t n = bytes.size();
    if (n < 2 || bytes[0] != MARKER || bytes[1] != SOI)
        return false;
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
            return true;
        const std::uint8_t code = bytes[pos++];
        if (code == EOI)
            return false;
        if (code == 0x00 || code == 0x01 || is_restart_marker(code))
            continue;
        if (pos + 2 > n)
            return true;
        const std::size_t length = (std::size_t(bytes[pos]) << 8) | bytes[pos + 1];
        if (length < 2 || pos + length > n)
            return true;
        pos += length;
        if (code == SOS) {
            // Entropy-coded data: a 0xFF in it is always followed by 0x00 or a restart marker.
            while (pos + 1 < n) {
                if (bytes[pos] == MARKER && bytes[pos + 1] != 0x00
                    && !is_restart_marker(bytes[pos + 1]) && bytes[pos + 1] != MARKER)
                    break;
                ++pos;
            }
            if (pos + 1 >= n)
                return true;
        }
    }
    return true;
}

namespace {

// Decodes with the given OpenCV flags; every way decoding can fail is an ImageError with the
// reason alone.
cv::Mat decode(std::span<const std::uint8_t> bytes, codecs::Mode mode)
{
    if (bytes.empty())
        throw ImageError("the file is empty");
    if (is_truncated_jpeg(bytes))
        throw ImageError("the JPEG data is incomplete (the file was cut short)");
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw ImageError("the file is too large to open (over 2 GB)");
    return decode_with_codecs(bytes, mode);
}

// Reads a file and decodes it; errors name the file.
template <typename Decode> cv::Mat read_and_decode(const fs::path& file, Decode&& decode_bytes)
{
    const std::vector<std::uint8_t> bytes = read_file_bytes(file);
    try {
        return decode_bytes(bytes);
    } catch (const ImageError& e) {
        throw ImageError(file, e.reason());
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
        throw ImageError("unsupported number of channels");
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

// A JPEG goes straight to RGB; everything else through OpenCV, whose order is then swapped.
cv::Mat decode_rgb(std::span<const std::uint8_t> bytes)
{
    // Files over 2 GB go to OpenCV's route, which refuses them with its own message.
    if (!bytes.empty() && bytes.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max())
        && !is_truncated_jpeg(bytes)) {
        try {
            if (auto rgb = decode_jpeg_rgb(bytes))
                return std::move(*rgb);
        } catch (...) {
            // Allocating the picture is what can fail here.
            throw ImageError(size_failure_message(std::current_exception())
                                 .value_or("the JPEG data cannot be decoded"));
        }
    }
    cv::Mat rgb = decode(bytes, codecs::COLOR);
    swap_red_and_blue(rgb);
    return rgb;
}

} // namespace

cv::Mat decode_rgb_image(std::span<const std::uint8_t> bytes)
{
    return decode_rgb(bytes);
}

cv::Mat read_gray_image(const fs::path& file)
{
    return read_and_decode(file, [](std::span<const std::uint8_t> bytes) {
        cv::Mat gray;
        cv::cvtColor(decode_rgb(bytes), gray, cv::COLOR_RGB2GRAY);
        return gray;
    });
}

cv::Mat read_rgba_image(const fs::path& file)
{
    return read_and_decode(file, [](std::span<const std::uint8_t> bytes) {
        return to_rgba(decode(bytes, codecs::UNCHANGED));
    });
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
