#include "unfinished_files.h"

#include <array>
#include <atomic>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace plumvera::unfinished_files {

namespace {

using Char = std::filesystem::path::value_type;

enum State : int { FREE, FILLING, READY };

struct Slot
{
    std::atomic<int> state { FREE };
#ifndef _WIN32
    int folder = AT_FDCWD; // the folder the name is in, held open
#endif
    std::array<Char, 4096> name {};
};

// As many as a batch run writes at once, with room to spare.
std::array<Slot, 64> slots;

} // namespace

namespace {

int add_in(
#ifndef _WIN32
    int folder,
#endif
    const std::filesystem::path& file) noexcept
{
    const auto& name = file.native();
    if (name.size() >= std::tuple_size_v<decltype(Slot::name)>)
        return -1;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        int expected = FREE;
        if (!slots[i].state.compare_exchange_strong(expected, FILLING))
            continue;
#ifndef _WIN32
        slots[i].folder = folder;
#endif
        std::copy(name.begin(), name.end(), slots[i].name.begin());
        slots[i].name[name.size()] = Char(0);
        slots[i].state.store(READY);
        return static_cast<int>(i);
    }
    return -1;
}

} // namespace

int add(const std::filesystem::path& file) noexcept
{
#ifdef _WIN32
    return add_in(file);
#else
    return add_in(AT_FDCWD, file);
#endif
}

#ifndef _WIN32
int add(int folder, const std::filesystem::path& name) noexcept
{
    return add_in(folder, name);
}
#endif

void remove(int slot) noexcept
{
    if (slot >= 0 && slot < static_cast<int>(slots.size()))
        slots[static_cast<std::size_t>(slot)].state.store(FREE);
}

void remove_all() noexcept
{
    for (Slot& slot : slots) {
        if (slot.state.load() != READY)
            continue;
#ifdef _WIN32
        DeleteFileW(slot.name.data());
#else
        ::unlinkat(slot.folder, slot.name.data(), 0);
#endif
    }
}

} // namespace plumvera::unfinished_files
