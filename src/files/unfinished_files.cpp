#include "unfinished_files.h"

#include <map>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace plumvera::unfinished_files {

namespace {

struct Unfinished
{
#ifndef _WIN32
    int folder = AT_FDCWD; // the folder the name is in, held open
#endif
    std::filesystem::path name;
};

// Taken shared by every NamingTime, and for good by the removal.
std::shared_mutex naming;

std::mutex registry_lock;
std::map<int, Unfinished> registry;
int last_number = 0;

int add_entry(Unfinished entry) noexcept
{
    try {
        const std::lock_guard lock(registry_lock);
        const int number = ++last_number;
        registry.emplace(number, std::move(entry));
        return number;
    } catch (...) {
        return -1;
    }
}

} // namespace

NamingTime::NamingTime()
    : lock_(naming)
{ }

int add(const std::filesystem::path& file) noexcept
{
    try {
        Unfinished entry;
        entry.name = file;
        return add_entry(std::move(entry));
    } catch (...) {
        return -1;
    }
}

#ifndef _WIN32
int add(int folder, const std::filesystem::path& name) noexcept
{
    try {
        Unfinished entry;
        entry.folder = folder;
        entry.name = name;
        return add_entry(std::move(entry));
    } catch (...) {
        return -1;
    }
}
#endif

void remove(int registered) noexcept
{
    if (registered < 0)
        return;
    try {
        const std::lock_guard lock(registry_lock);
        registry.erase(registered);
    } catch (...) {
        // The name stays registered: removing it again on an interruption finds nothing.
    }
}

void remove_all_for_good() noexcept
{
    try {
        naming.lock(); // never unlocked: the process ends next
        const std::lock_guard lock(registry_lock);
        for (const auto& [number, unfinished] : registry) {
#ifdef _WIN32
            DeleteFileW(unfinished.name.c_str());
#else
            ::unlinkat(unfinished.folder, unfinished.name.c_str(), 0);
#endif
        }
    } catch (...) {
        // A lock that cannot be taken: nothing is left to do but end.
    }
}

} // namespace plumvera::unfinished_files
