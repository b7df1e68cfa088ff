#pragma once

#include <filesystem>
#include <optional>

namespace plumvera {

// The folder holding the running program's executable file, links resolved; none when the
// system cannot tell.
std::optional<std::filesystem::path> executable_folder();

} // namespace plumvera
