/*
 * Asks the operating system for the path of the running program and returns its parent folder,
 * giving none on systems other than Windows and Linux.
 */
#include "platform/executable_folder.h"

#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace plumvera {

namespace fs = std::filesystem;

std::optional<fs::path> executable_folder()
{
#ifdef _WIN32
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length
            = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0)
            return std::nullopt;
        if (length < name.size()) {
            name.resize(length);
            return fs::path(name).parent_path();
        }
        // A returned length equal to the buffer size means the path was cut: double the buffer,
        // 260 to 520, and ask again.
        name.resize(name.size() * 2);
    }
#elif defined(__linux__)
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error || program.empty())
        return std::nullopt;
    return program.parent_path();
#else
    return std::nullopt;
#endif
}

} // namespace plumvera
