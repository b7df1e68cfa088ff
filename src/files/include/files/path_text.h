#pragma once

#include <filesystem>
#include <string>

namespace plumvera {

// A path as UTF-8 text, for messages and status lines on every platform.
std::string path_text(const std::filesystem::path& file);
// A line of UTF-8 text for a terminal, with its control characters (a newline, an escape
// sequence, C1 controls) written as escapes such as \n and \x1b: a file name that holds one
// can neither split a report line nor rewrite the terminal.
std::string terminal_text(const std::string& text);
// A path from UTF-8 text, such as a command-line argument.
std::filesystem::path path_from_text(const std::string& text);

} // namespace plumvera
