#pragma once

// Pictures in colour for tests and benchmarks: files read to RGB by the reader's own road, and the
// tone steps from an RGB picture. The programs themselves read gray (files/image_file.h,
// pipeline/photo_pipeline.h).

#include "tone/tone_proposal.h"
#include "tone/working_image.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <filesystem>
#include <span>

namespace plumvera {

// An encoded picture decoded to 8-bit RGB as a viewer shows it, by the road decode_gray_image
// takes (its checks, decoders, transparency and orientation), of which the gray levels are
// exactly the gray but for a JPEG photo's stored luma. Throws ImageError with the reason alone.
cv::Mat decode_rgb_image(std::span<const std::uint8_t> bytes);

// Reads and decodes an image file to 8-bit RGB; errors name the file.
cv::Mat read_rgb_image(const std::filesystem::path& file);

// The picture's gray levels, its paper flattened where it asks for it.
ToneSource make_tone_source(const cv::Mat& rgb, Flattening flattening = Flattening::automatic);
// The proposal for the RGB picture's levels, unflattened.
ToneOffsets propose_offsets(const cv::Mat& rgb);
// The working image of the RGB picture's levels, flattened where they ask for it.
cv::Mat working_image(const cv::Mat& rgb, int brightness, int contrast);

} // namespace plumvera
