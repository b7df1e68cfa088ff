#pragma once

#include "document/output_size.h"

#include <opencv2/core.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace plumvera {

// The SVG document of a traced area shown at the output size: an svg element with the width and
// height first, then the namespace and a viewBox of the area's pixels; one even-odd black path
// whose data holds each polygon as "M x,y L x,y ... Z", one blank between them (or an empty line
// when there is none); the closing tag; no final line break.
std::string svg_document(
    const std::vector<std::vector<cv::Point>>& polygons, cv::Size area, const OutputSize& shown);

// How the lines of a text file end.
enum class LineEnding { lf, crlf };

// The ending the platform writes text lines with: CR LF on Windows, LF elsewhere.
#ifdef _WIN32
inline constexpr LineEnding PLATFORM_LINE_ENDING = LineEnding::crlf;
#else
inline constexpr LineEnding PLATFORM_LINE_ENDING = LineEnding::lf;
#endif

// The text with each of its line breaks (LF) written with the given ending.
std::string with_line_endings(std::string_view text, LineEnding ending);

// The same with the platform's own ending.
std::string with_platform_line_endings(std::string_view text);

} // namespace plumvera
