#pragma once

#include <filesystem>
#include <string_view>

namespace plumvera {

// True when a file's first bytes hold the start of an SVG document: after an optional UTF-8
// byte-order mark, blanks, the XML declaration, comments and a document type declaration, its root
// element is svg. A comment or a DOCTYPE alone says nothing: an HTML page has them too.
bool holds_an_svg_document(std::string_view first_bytes);

// A document is never written over a file the user may still need: an existing regular file,
// links followed, takes a document only when it is empty or already an SVG document, told by its
// root element whatever its name says. A name that names nothing, a device, a pipe or the
// terminal takes it as the writer writes them. Throws WriteError (WriteProblem::not_a_document)
// naming the file otherwise.
void refuse_document_over_other_file(const std::filesystem::path& target);

} // namespace plumvera
