#include "files/same_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace plumvera {

#ifdef _WIN32

namespace {

struct FileId
{
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
};

// The volume and index of the file a path names; false when it names none.
bool file_id(const std::filesystem::path& file, FileId& id)
{
    const HANDLE handle
        = CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION information {};
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    id = { information.dwVolumeSerialNumber, information.nFileIndexHigh,
        information.nFileIndexLow };
    return known;
}

} // namespace

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b)
{
    FileId first;
    FileId second;
    return file_id(a, first) && file_id(b, second) && first.volume == second.volume
        && first.high == second.high && first.low == second.low;
}

#else

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b)
{
    struct stat first;
    struct stat second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

#endif

} // namespace plumvera
