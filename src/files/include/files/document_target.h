#pragma once

#include <filesystem>
#include <string_view>

namespace plumvera {

// True when a file's first bytes begin an SVG or XML text: after an optional UTF-8 byte-order
// mark and blanks, "<?xml", "<svg", "<!--" or "<!DOCTYPE".
bool begins_as_svg_or_xml(std::string_view first_bytes);

// A document is never written over a file the user may still need: an existing regular file,
// links followed, takes a document only when it is empty or already an SVG or XML document, told
// by its first bytes whatever its name says. A name that names nothing, a device, a pipe or the
// terminal takes it as the writer writes them. Throws WriteError (WriteProblem::not_a_document)
// naming the file otherwise.
void refuse_document_over_other_file(const std::filesystem::path& target);

} // namespace plumvera
