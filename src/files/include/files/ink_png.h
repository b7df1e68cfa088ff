#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace plumvera {

// The pixel density a picture of a trace states: 96 per inch (3780 per metre, rounded), the
// density at which document programs size a picture as they size an SVG of the same width and
// height in pixels.
inline constexpr std::uint32_t INK_PNG_PIXELS_PER_METRE = 3780;

// The ink's coverage (0 to 255, from ink_coverage) as a PNG file's content: black, each pixel's
// alpha its coverage, so the paper and the holes are transparent; with its pixel density stored
// (a pHYs chunk) and the text chunk "Software" = "Plumvera" right after the header, by which
// is_png_this_program_wrote knows it again. Throws Error.
std::vector<std::uint8_t> encode_ink_png(const cv::Mat& coverage);

// True when a file's first bytes are those of a PNG this program wrote: the PNG signature, then,
// before the image data, the text chunk "Software" = "Plumvera".
bool is_png_this_program_wrote(std::string_view first_bytes);

// A picture of a trace is never written over a file the user may still need: an existing regular
// file, links followed, takes it only when it is empty or a PNG this program wrote, told by its
// first bytes whatever its name says. A name that names nothing, a device, a pipe or the terminal
// takes it as the writer writes them. Throws WriteError (WriteProblem::not_our_picture) naming
// the file otherwise.
void refuse_ink_png_over_other_file(const std::filesystem::path& target);

} // namespace plumvera
