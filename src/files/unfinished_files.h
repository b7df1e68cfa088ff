#pragma once

#include <filesystem>
#include <shared_mutex>

// The names of temporary files being written, which an interrupted process removes before it
// ends. The removal runs on a thread of its own, never inside a signal handler, so it may wait:
// a name is made and registered, or renamed away and forgotten, under a NamingTime, which the
// removal waits for, and after the removal no new name is made before the process ends.
namespace plumvera::unfinished_files {

// Held while a temporary name is made or renamed away, together with its registration.
class NamingTime
{
public:
    NamingTime();

private:
    std::shared_lock<std::shared_mutex> lock_;
};

// Registers a name; the number returned takes it away again. -1 when no memory is left for it,
// in which case an interruption leaves that file.
int add(const std::filesystem::path& file) noexcept;
#ifndef _WIN32
// A name in a folder held open (its descriptor), which stays open while the name is registered.
int add(int folder, const std::filesystem::path& name) noexcept;
#endif
void remove(int registered) noexcept;

// Removes every registered file, after waiting for any NamingTime held; every later NamingTime
// waits for ever, as the process is to end now.
void remove_all_for_good() noexcept;

} // namespace plumvera::unfinished_files
