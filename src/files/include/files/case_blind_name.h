#pragma once

#include <filesystem>
#include <string>

namespace plumvera {

// A file name as the case-blind file systems of Windows and macOS compare it: every letter of
// every script mapped to its small letter, then to its capital, by the system's own Unicode
// data (Ά and ά, Ａ and ａ, Ǆ, ǅ and ǆ, Ա and ա are one name each). Two names with the same key
// are one file there.
std::wstring case_blind_name(const std::filesystem::path& name);

} // namespace plumvera
