#pragma once

#include <filesystem>

namespace plumvera {

// True when both paths name one existing file, links followed: the same device and inode, on
// Windows the same volume and file ID. A path that names nothing is no file.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// True when the path names the file, device or pipe that the open stream (a descriptor: 1 for
// standard output) writes to: /dev/stdout, the terminal, or the file standard output was sent to.
bool same_file_as_stream(const std::filesystem::path& file, int stream);

} // namespace plumvera
