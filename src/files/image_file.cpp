#include "files/image_file.h"

#include "core/error.h"
#include "files/path_text.h"

#include "codecs_module_loader.h"
#include "decoding_checks.h"
#include "image_limits.h"
#include "picture_extensions.h"
#include "picture_reading.h"

#include <cstdlib>
#include <exception>
#include <string>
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

cv::Mat decode_gray_image(std::span<const std::uint8_t> bytes)
{
    return decode_picture(bytes, Colours::gray);
}

cv::Mat read_gray_image(const fs::path& file)
{
    return read_and_decode(file, decode_gray_image);
}

std::vector<std::uint8_t> encode_gray_png(const cv::Mat& gray)
{
    CV_Assert(gray.type() == CV_8UC1);
    return encode_png_with_codecs(gray);
}

void apply_image_limits_to_opencv()
{
    // OpenCV reads its limit once, when its codecs load; the formats the reader does not check
    // itself are then refused from their headers too.
    const std::string limit = std::to_string(image_pixel_limit());
#ifdef _WIN32
    _putenv_s("OPENCV_IO_MAX_IMAGE_PIXELS", limit.c_str());
#else
    setenv("OPENCV_IO_MAX_IMAGE_PIXELS", limit.c_str(), 1);
#endif
}

} // namespace plumvera
