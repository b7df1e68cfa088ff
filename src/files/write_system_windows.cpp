// The safe writer's system calls on Windows.
#include "write_system.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace plumvera::write_system {

int open_new(const fs::path& file)
{
    return _wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
// Windows reserves no room ahead: the file is emptied and written.
int open_for_rewriting(const fs::path& file, std::size_t)
{
    return _wopen(file.c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY);
}
int cut_at(int, std::size_t)
{
    return 0;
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
// Windows makes a rename durable by itself.
void flush_folder(const fs::path&) { }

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
    Target target { followed(named) };
    std::error_code error;
    const fs::file_status status = fs::status(target.file, error);
    target.exists = fs::exists(status);
    target.folder = fs::is_directory(status);
    target.regular = fs::is_regular_file(status);
    // The read-only attribute makes a file unwritable for everyone.
    target.write_protected = target.regular && _waccess(target.file.c_str(), 2) != 0;
    return target;
}

} // namespace plumvera::write_system
