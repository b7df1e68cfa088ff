#pragma once

#include <filesystem>
#include <string>

namespace plumvera {

// A file name as the case-blind file systems of Windows and macOS compare it: every letter of
// every script mapped to its capital by the system's own Unicode data (Ά and ά, Ａ and ａ, Ǆ and
// ǆ, Ա and ա are one name each); elsewhere than on Windows through its small letter first, as
// macOS folds, so that a titlecase ǅ is ǆ too. Two names with the same key are one file there.
std::wstring case_blind_name(const std::filesystem::path& name);

} // namespace plumvera
