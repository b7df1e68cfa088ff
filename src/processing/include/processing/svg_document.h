#pragma once

#include <string>
#include <string_view>

namespace plumvera {

// The stored document: an svg element with the namespace and a viewBox of the bitmap's size, one
// even-odd black path (or an empty line when there is none), the closing tag; no final line break.
std::string document_text(int width, int height, std::string_view path_data);

// A copy of the document with width and height inserted first in its opening tag.
std::string sized_document(std::string_view document, int width, int height);

// Line breaks as the platform writes text: CR LF on Windows, LF elsewhere.
std::string with_platform_line_endings(std::string_view text);

// What is written to an SVG file: the document sized, with the platform's line breaks.
std::string svg_file_text(std::string_view document, int width, int height);

} // namespace plumvera
