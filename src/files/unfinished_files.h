#pragma once

#include <filesystem>

// The names of temporary files being written, which an interrupted process removes before it
// ends. Adding and removing are lock-free, so a signal handler may run at any moment.
namespace plumvera::unfinished_files {

// Registers a name; the slot returned takes it away again. -1 when no slot is free or the
// name is too long to keep, in which case an interruption leaves that file.
int add(const std::filesystem::path& file) noexcept;
#ifndef _WIN32
// A name in a folder held open (its descriptor), which stays open while the name is registered.
int add(int folder, const std::filesystem::path& name) noexcept;
#endif
void remove(int slot) noexcept;

// Removes every registered file; safe in a signal handler.
void remove_all() noexcept;

} // namespace plumvera::unfinished_files
