#pragma once

#include <filesystem>

namespace plumvera {

// True when both paths name one existing file, links followed: the same device and inode, on
// Windows the same volume and file ID. A path that names nothing is no file.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace plumvera
