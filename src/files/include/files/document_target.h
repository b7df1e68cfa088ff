#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plumvera {

// True when a file's first bytes hold the start of an SVG document: after an optional UTF-8
// byte-order mark, blanks, the XML declaration, comments and a document type declaration, its root
// element is svg. A comment or a DOCTYPE alone says nothing: an HTML page has them too.
bool holds_an_svg_document(std::string_view first_bytes);

// The first bytes (up to 64 KB) of the regular file a save would replace, links followed; none for
// a name that names nothing yet, a folder, a device, a pipe, the terminal or an empty file, which
// the writer's own rules take care of.
std::optional<std::string> first_bytes_of_replaced_file(const std::filesystem::path& target);

// A document is never written over a file the user may still need: an existing regular file,
// links followed, takes a document only when it is empty or already an SVG document, told by its
// root element whatever its name says. A name that names nothing, a device, a pipe or the
// terminal takes it as the writer writes them. Throws WriteError (WriteProblem::not_a_document)
// naming the file otherwise.
void refuse_document_over_other_file(const std::filesystem::path& target);

} // namespace plumvera
