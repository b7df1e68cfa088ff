#include "files/same_file.h"

#ifdef _WIN32
#include <io.h>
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

// The volume and index of an open file; false for a console or a pipe, which have none.
bool handle_id(HANDLE handle, FileId& id)
{
    BY_HANDLE_FILE_INFORMATION information {};
    if (GetFileInformationByHandle(handle, &information) == 0)
        return false;
    id = { information.dwVolumeSerialNumber, information.nFileIndexHigh,
        information.nFileIndexLow };
    return true;
}

// The volume and index of the file a path names; false when it names none.
bool file_id(const std::filesystem::path& file, FileId& id)
{
    const HANDLE handle
        = CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = handle_id(handle, id);
    CloseHandle(handle);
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

bool same_file_as_stream(const std::filesystem::path& file, int stream)
{
    FileId named;
    FileId written;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(stream));
    return handle != INVALID_HANDLE_VALUE && handle_id(handle, written) && file_id(file, named)
        && named.volume == written.volume && named.high == written.high && named.low == written.low;
}

#else

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b)
{
    struct stat first;
    struct stat second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool same_file_as_stream(const std::filesystem::path& file, int stream)
{
    struct stat named;
    struct stat written;
    return ::stat(file.c_str(), &named) == 0 && ::fstat(stream, &written) == 0
        && named.st_dev == written.st_dev && named.st_ino == written.st_ino;
}

#endif

} // namespace plumvera
