#pragma once

#include "core/error.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace plumvera {

// Why an image file could not be opened, for telling the user in their own words.
enum class ImageProblem {
    missing, // no such file
    not_a_file, // a folder, a device, a pipe
    no_permission, // this user may not read it
    unreadable, // the system could not read it
    empty,
    too_large, // beyond the reader's limits
    damaged, // cut short, or claiming what no real picture holds
    not_a_picture, // no format the reader knows
    no_memory,
    other,
};

// Raised when an image file cannot be opened; the message names the file and the cause.
class ImageError : public Error
{
public:
    ImageError(ImageProblem problem, const std::string& reason);
    ImageError(const std::filesystem::path& file, ImageProblem problem, const std::string& reason);
    ImageProblem problem() const { return problem_; }
    // The cause alone, without the file's name.
    const std::string& reason() const { return reason_; }

private:
    ImageProblem problem_;
    std::string reason_;
};

// The kind of any failure while opening a picture: an ImageError's own, no_memory when memory ran
// out, other for the rest.
ImageProblem problem_of_failure(const std::exception_ptr& failure);

// Decodes an encoded image (PNG, JPEG, BMP, TIFF, WebP, PNM, HEIC, ...) straight to its 8-bit gray
// levels (BT.601), as a viewer shows it: the first frame only, turned upright as its orientation
// tag asks, transparent parts laid on white paper; a JPEG photo's stored luma (within a level or
// so of the gray of its colours, and without decoding them at all), otherwise the gray of the
// colour picture. The size limits hold for the picture as stored. Pictures over 400 megapixels,
// damaged JPEG data and decompression bombs are refused before any pixel is allocated. Throws
// ImageError with the reason alone; read_gray_image adds the file's name.
cv::Mat decode_gray_image(std::span<const std::uint8_t> bytes);

// The extensions of the picture formats the programs open (.png .jpg .jpeg .bmp .tif .tiff .webp
// .pnm .pbm .pgm .ppm, and .heic .heif .hif where the build reads them), from the build's table
// of formats.
std::vector<std::string> picture_extensions();

// The names of those formats (PNG, JPEG, ...), from the same table, for telling the user what
// opens.
std::vector<std::string> picture_format_names();

// Reads an image file whole (a regular file of at most 2 GB) and decodes it to its gray levels as
// decode_gray_image does, without keeping the colour picture.
cv::Mat read_gray_image(const std::filesystem::path& file);

// An 8-bit gray image as PNG file content.
std::vector<std::uint8_t> encode_gray_png(const cv::Mat& gray);

// Tells OpenCV's decoders the reader's pixel limit, so that formats the reader does not check
// itself are refused from their headers too. Call it once at start, before any other thread.
void apply_image_limits_to_opencv();

} // namespace plumvera
