#pragma once

// The one road a picture file takes to the program: its bytes read whole, the checks before
// decoding (decoding_checks.h), its format's decoder (the JPEG reader, the PNM reader, or OpenCV's
// codecs), transparent parts laid on white paper, and the picture turned upright as its
// orientation tag asks. The programs take its gray end (files/image_file.h); the tests also its
// colour end, the picture as a viewer shows it, which the gray end is the gray of.

#include "files/image_file.h"

#include "file_bytes.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace plumvera {

enum class Colours {
    rgb, // 8-bit red, green and blue
    gray, // 8-bit gray levels (BT.601): a JPEG photo's stored luma, else the gray of the colours
};

// Decodes an encoded picture, the first frame only. The size limits hold for the picture as
// stored. Pictures over 400 megapixels, damaged JPEG data and decompression bombs are refused
// before any pixel is allocated. Throws ImageError with the reason alone.
cv::Mat decode_picture(std::span<const std::uint8_t> bytes, Colours colours);

// Reads a file and decodes it; errors name the file.
template <typename Decode>
cv::Mat read_and_decode(const std::filesystem::path& file, Decode&& decode_bytes)
{
    const std::vector<std::uint8_t> bytes = read_file_bytes(file);
    try {
        return decode_bytes(bytes);
    } catch (const ImageError& e) {
        throw ImageError(file, e.problem(), e.reason());
    }
}

// A decoded picture of any depth and of 1, 3 or 4 channels (blue, green, red first) as 8-bit
// RGBA.
cv::Mat to_rgba(cv::Mat decoded);

} // namespace plumvera
