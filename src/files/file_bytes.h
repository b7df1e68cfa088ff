#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace plumvera {

// The whole content of a file. Throws ImageError when it is missing, not a regular file (a folder,
// a device, a pipe), over 2 GB, or unreadable.
std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& file);

} // namespace plumvera
