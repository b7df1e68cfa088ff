#pragma once

#include <filesystem>
#include <string>

namespace plumvera {

// A path as UTF-8 text, for messages and status lines on every platform.
std::string path_text(const std::filesystem::path& file);
// A path from UTF-8 text, such as a command-line argument.
std::filesystem::path path_from_text(const std::string& text);

} // namespace plumvera
