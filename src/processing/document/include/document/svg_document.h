#pragma once

#include "document/output_size.h"

#include <opencv2/core.hpp>

#include <string>
#include <string_view>

namespace plumvera {

// The SVG document of a traced area shown at the output size: an svg element with the width and
// height first, then the namespace and a viewBox of the area's pixels; one even-odd black path (or
// an empty line when there is none); the closing tag; no final line break.
std::string svg_document(std::string_view path_data, cv::Size area, const OutputSize& shown);

// Line breaks as the platform writes text: CR LF on Windows, LF elsewhere.
std::string with_platform_line_endings(std::string_view text);

} // namespace plumvera
