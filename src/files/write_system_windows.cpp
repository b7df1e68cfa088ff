// The safe writer's system calls on Windows, by path.
#include "write_system.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace plumvera::write_system {

Folder::Folder(fs::path path)
    : path_(std::move(path))
{ }

int open_new(const Folder& folder, const fs::path& name)
{
    return _wopen((folder.path() / name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
        _S_IREAD | _S_IWRITE);
}
// Windows reserves no room ahead: the file is written over and cut at commit.
int open_for_rewriting(const Folder& folder, const fs::path& name, std::size_t)
{
    return _wopen((folder.path() / name).c_str(), _O_WRONLY | _O_BINARY);
}
int cut_at(int fd, std::size_t size)
{
    const errno_t error = _chsize_s(fd, static_cast<long long>(size));
    if (error == 0)
        return 0;
    errno = error;
    return -1;
}
int open_direct(const fs::path& file)
{
    return _wopen(file.c_str(), _O_WRONLY | _O_BINARY);
}
long long write_some(int fd, const char* data, std::size_t size)
{
    return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
int flush_to_disk(int fd)
{
    return _commit(fd);
}
int close_file(int fd)
{
    return _close(fd);
}
void keep_owner_and_mode(int, const Target&) { }

int rename_within(const Folder& folder, const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::rename(folder.path() / from, folder.path() / to, error);
    return error ? error.default_error_condition().value() : 0;
}

void remove_within(const Folder& folder, const fs::path& name)
{
    std::error_code ignored;
    fs::remove(folder.path() / name, ignored);
}

// Windows makes a rename durable by itself.
void flush_folder(const Folder&) { }

// Windows keeps no shared folders of the kind links are planted in.
bool may_follow(const fs::path&)
{
    return true;
}

std::optional<int> open_own_stream(const fs::path&)
{
    return std::nullopt;
}

Target find_target(const fs::path& named)
{
    const fs::path file = followed(named);
    Target target { Folder(file.parent_path()), file.filename() };
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    target.exists = fs::exists(status);
    target.is_folder = fs::is_directory(status);
    target.regular = fs::is_regular_file(status);
    // The read-only attribute makes a file unwritable for everyone.
    target.write_protected = target.regular && _waccess(file.c_str(), 2) != 0;
    return target;
}

} // namespace plumvera::write_system

namespace plumvera {

// The safe writer's own (files/safe_write.h), made with this platform's calls.
void make_folders(const std::filesystem::path& path)
{
    using namespace write_system;
    std::error_code error;
    fs::create_directories(path, error);
    if (error)
        fail(path, problem_of(error.default_error_condition().value()), error.message());
}

} // namespace plumvera
