#pragma once

// HEIC files as an iPhone writes them, made with libheif's HEVC encoder, for the tests of the
// HEIC reader (in builds that read HEIC: PLUMVERA_TEST_HEIC).

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace plumvera::testing {

// A HEIC file of an upright 8-bit RGB picture, stored as a camera held sideways or mirrored
// stores it: its pixels turned so that the file's own transforms (rotation "irot", mirror
// "imir") for the EXIF orientation value (1 to 8) turn them back, with an EXIF block that says
// the same orientation, as phones write both. Lossless (4:4:4, colours coded as they are), so
// the decoded picture is the given one exactly. In a grid, the primary picture is a grid of one
// coded tile of its own, larger, size, as libheif writes for Apple's viewers; otherwise the coded
// picture itself. Throws std::runtime_error when libheif has no HEVC encoder.
std::vector<std::uint8_t> heic_of_upright(const cv::Mat& rgb, int orientation, bool grid = false);

// The places of the primary picture's size in a HEIC file heic_of_upright wrote: each "ispe"
// property's width, followed by its height, both 32-bit big-endian.
std::vector<std::size_t> heic_size_places(const std::vector<std::uint8_t>& heic);

} // namespace plumvera::testing
