// The safe writer's system calls on Linux and other POSIX systems.
#include "write_system.h"

#include "file_descriptor.h"

#include "platform/quiet_stderr.h"

#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plumvera::write_system {

namespace {

void describe(Target& target, const struct stat& status)
{
    target.exists = true;
    target.folder = S_ISDIR(status.st_mode);
    target.regular = S_ISREG(status.st_mode);
    target.owner = status.st_uid;
    target.group = status.st_gid;
    target.mode = status.st_mode;
    // Without a write bit a file is write-protected, for root too, who passes every access check.
    target.write_protected = target.regular
        && ((status.st_mode & 0222) == 0
            || (::access(target.file.c_str(), W_OK) != 0 && errno != ENOENT));
}

// The number of a stream of this process that a link's path names: /dev/fd/N, /proc/self/fd/N or
// /proc/<this process>/fd/N.
std::optional<int> stream_number(const fs::path& link)
{
    const std::string text = link.lexically_normal().string();
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (const std::string_view folder : { std::string_view("/proc/self/fd/"),
             std::string_view("/dev/fd/"), std::string_view(own) }) {
        if (!text.starts_with(folder))
            continue;
        const std::string_view number = std::string_view(text).substr(folder.size());
        int fd = -1;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
        if (error == std::errc() && end == number.data() + number.size())
            return fd;
    }
    return std::nullopt;
}

} // namespace

bool may_follow(const fs::path& link)
{
    struct stat status;
    struct stat folder;
    const fs::path parent = link.parent_path();
    if (::lstat(link.c_str(), &status) != 0
        || ::stat(parent.empty() ? "." : parent.c_str(), &folder) != 0)
        return true;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || status.st_uid == ::geteuid() || status.st_uid == folder.st_uid;
}

std::optional<int> open_own_stream(const fs::path& named)
{
    std::optional<int> stream = stream_number(named);
    if (!stream) {
        try {
            followed(named, [&stream](const fs::path& link) {
                stream = stream_number(link);
                return stream.has_value();
            });
        } catch (const WriteError&) {
            return std::nullopt; // refused again, and said why, when the target is looked for
        }
    }
    if (!stream)
        return std::nullopt;
    // Standard error may be pointed at the null device while pictures are decoded.
    const int fd = *stream == STDERR_FILENO ? QuietStderr::real_standard_error() : *stream;
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

Target find_target(const fs::path& named)
{
    // Where the links lead, refusing a link another user planted in a shared folder whatever
    // the system's own setting; a link to a file still to be made leads to that file.
    Target target { followed(named) };
#ifdef __linux__
    // The system follows the links itself, by its own rules, and says what they led to; the
    // terminal or a pipe behind /dev/stdout has no path and keeps the name given.
    const FileDescriptor found(::open(named.c_str(), O_PATH | O_CLOEXEC));
    if (found.get() >= 0) {
        struct stat status;
        const bool known = ::fstat(found.get(), &status) == 0;
        const int error = errno;
        char resolved[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(found.get());
        const ssize_t length = ::readlink(link.c_str(), resolved, sizeof resolved - 1);
        if (!known)
            fail_with(named, error);
        if (length > 0 && resolved[0] == '/')
            target.file = fs::path(std::string(resolved, static_cast<std::size_t>(length)));
        else if (!S_ISREG(status.st_mode))
            target.file = named;
        describe(target, status);
        return target;
    }
    if (errno != ENOENT)
        fail_with(named, errno);
#endif
    struct stat status;
    if (::stat(target.file.c_str(), &status) == 0)
        describe(target, status);
    return target;
}

int open_new(const fs::path& file)
{
    return ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
int open_for_rewriting(const fs::path& file, std::size_t size)
{
#ifdef __linux__
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || size == 0)
        return fd;
    if (::fallocate(fd, 0, 0, static_cast<off_t>(size)) == 0)
        return fd;
    const int why = errno;
    if (why == EOPNOTSUPP || why == ENOSYS) {
        ::close(fd);
        return ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    }
    ::close(fd);
    errno = why;
    return -1;
#else
    (void)size;
    return ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
#endif
}
int cut_at(int fd, std::size_t size)
{
    return ::ftruncate(fd, static_cast<off_t>(size));
}
int open_direct(const fs::path& file)
{
    // Not blocking: opening a pipe that nothing reads from would wait for ever. Writes then
    // wait for a slow reader as usual.
    const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0)
        (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
long long write_some(int fd, const char* data, std::size_t size)
{
    return ::write(fd, data, size);
}
int flush_to_disk(int fd)
{
    return ::fsync(fd);
}
int close_file(int fd)
{
    return ::close(fd);
}

// The new file is the old one's for its owner, group and permissions. Only root may give a file
// to another user; anyone may keep a group they belong to. Set-user and set-group bits belonged
// to the old content and are not carried over.
void keep_owner_and_mode(int fd, const Target& target)
{
    if (!target.exists)
        return;
    if (::geteuid() == 0)
        (void)::fchown(fd, target.owner, target.group);
    else if (target.group != ::getegid())
        (void)::fchown(fd, static_cast<uid_t>(-1), target.group);
    (void)::fchmod(fd, target.mode & 0777);
}

// A rename lives in the folder's own data: flushing the folder makes the new name durable.
void flush_folder(const fs::path& folder)
{
    const FileDescriptor opened(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() >= 0)
        (void)::fsync(opened.get());
}

#ifdef __linux__

int open_unnamed(const fs::path& folder)
{
    return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

bool makes_no_unnamed_files(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

int name_unnamed(int fd, const fs::path& name)
{
    const std::string descriptor = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0
        ? 0
        : errno;
}

#endif

} // namespace plumvera::write_system
