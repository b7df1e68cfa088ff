// The safe writer's system calls on Linux and other POSIX systems. Paths are walked one part at a
// time from open folders (walk_to_folder), and the files are made, named, renamed and flushed
// from the folder found, never by their path again.
#include "write_system.h"

#include "file_descriptor.h"

#include "platform/quiet_stderr.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plumvera::write_system {

namespace {

void describe(Target& target, const struct stat& status)
{
    target.exists = true;
    target.is_folder = S_ISDIR(status.st_mode);
    target.regular = S_ISREG(status.st_mode);
    target.owner = status.st_uid;
    target.group = status.st_gid;
    target.mode = status.st_mode;
    if (!target.regular)
        return;
    // The sticky bit lets only a file's owner, the folder's owner and root rename over it or
    // remove it, whatever the file's own permissions say.
    struct stat folder;
    const uid_t user = ::geteuid();
    if (::fstat(target.folder.fd(), &folder) == 0 && (folder.st_mode & S_ISVTX) && user != 0
        && status.st_uid != user && folder.st_uid != user)
        target.kept_for_its_owner = true;
    // Without a write bit a file is write-protected, for root too, who passes every access check.
    // A file the disk keeps from being written is not protected itself: the disk is said.
    if ((status.st_mode & 0222) == 0) {
        target.write_protected = true;
        return;
    }
    if (::faccessat(target.folder.fd(), target.name.c_str(), W_OK, AT_SYMLINK_NOFOLLOW) != 0) {
        target.on_read_only_disk = errno == EROFS;
        target.write_protected = errno != ENOENT && errno != EROFS;
    }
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

// As deep as a path of the longest length can go.
constexpr int MOST_FOLDERS_UP = 2048;

// The rule of may_follow for a link held open, in the folder held open: in a sticky folder that
// everyone may write to, and in every folder under one, only this user's links and the shared
// folder's owner's are followed. The folders above are found by "..", as they are, whatever path
// led here; where one cannot be looked at, the link is not followed.
bool may_follow_from(int folder_fd, const struct stat& link)
{
    if (link.st_uid == ::geteuid())
        return true;
    struct stat folder;
    if (::fstat(folder_fd, &folder) != 0)
        return false;
    FileDescriptor held;
    int at = folder_fd;
    for (int depth = 0; depth < MOST_FOLDERS_UP; ++depth) {
        const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
        if (shared && link.st_uid != folder.st_uid)
            return false;
        FileDescriptor parent(::openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above;
        if (parent.get() < 0 || ::fstat(parent.get(), &above) != 0)
            return false;
        if (above.st_dev == folder.st_dev && above.st_ino == folder.st_ino)
            return true; // the root
        folder = above;
        held = std::move(parent);
        at = held.get();
    }
    return false;
}

int open_folder_path(const char* path)
{
    return ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// What one part of a path is in a folder, held open without following it: a folder, a link with
// the text it holds (checked by the rule first), or something else.
struct Part
{
    FileDescriptor fd;
    struct stat status
    { };
    std::string link_text; // for a link
};

// Opens the part; false when it does not exist (errno ENOENT), other failures thrown.
bool open_part(const Folder& in, const fs::path& part, const fs::path& named, Part& found)
{
    found.fd = FileDescriptor(::openat(in.fd(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (found.fd.get() < 0) {
        if (errno == ENOENT)
            return false;
        fail_with(named, errno);
    }
    if (::fstat(found.fd.get(), &found.status) != 0)
        fail_with(named, errno);
    if (!S_ISLNK(found.status.st_mode))
        return true;
    if (!may_follow_from(in.fd(), found.status))
        fail(named, WriteProblem::permission_denied, PLANTED_LINK);
    // The link's own text, read from the link held open: the one the rule was checked on.
    std::string text(4096, '\0');
    const ssize_t length = ::readlinkat(found.fd.get(), "", text.data(), text.size());
    if (length < 0)
        fail_with(named, errno);
    text.resize(static_cast<std::size_t>(length));
    found.link_text = text;
    return true;
}

// Walks the parts from the folder, following links by the rule, to the folder they name; a part
// that does not exist ends the walk: its name and the parts after it are left in missing, the
// deepest existing folder returned. Throws WriteError naming the path.
Folder walk_to_folder(
    Folder from, const fs::path& path, const fs::path& named, int& links, fs::path* missing)
{
    std::vector<fs::path> pending(path.begin(), path.end());
    std::reverse(pending.begin(), pending.end()); // the next part at the back
    Folder folder = std::move(from);
    while (!pending.empty()) {
        const fs::path part = pending.back();
        pending.pop_back();
        if (part.empty() || part == ".")
            continue;
        if (part == part.root_path()) {
            folder = Folder("/", open_folder_path("/"));
            continue;
        }
        Part found;
        if (!open_part(folder, part, named, found)) {
            if (!missing)
                fail(named, WriteProblem::no_folder, std::strerror(ENOENT));
            *missing = part;
            for (auto rest = pending.rbegin(); rest != pending.rend(); ++rest)
                *missing /= *rest;
            return folder;
        }
        if (S_ISLNK(found.status.st_mode)) {
            if (++links > MOST_LINKS)
                fail(named, WriteProblem::other, "too many levels of symbolic links");
            const fs::path text(found.link_text);
            const std::vector<fs::path> parts(text.begin(), text.end());
            pending.insert(pending.end(), parts.rbegin(), parts.rend());
            continue;
        }
        if (!S_ISDIR(found.status.st_mode))
            fail(named, WriteProblem::no_folder, std::strerror(ENOTDIR));
        const fs::path path_so_far
            = part == ".." ? folder.path().parent_path() : folder.path() / part;
        folder = Folder(path_so_far, ::dup(found.fd.get()));
    }
    return folder;
}

Folder working_folder()
{
    return Folder(".", open_folder_path("."));
}

} // namespace

Folder::Folder(fs::path path)
    : path_(std::move(path))
{ }

Folder::Folder(fs::path path, int fd)
    : path_(std::move(path))
    , fd_(std::make_shared<const FileDescriptor>(fd))
{ }

int Folder::fd() const
{
    return fd_ ? fd_->get() : AT_FDCWD;
}

bool may_follow(const fs::path& link)
{
    const fs::path parent = link.parent_path();
    const FileDescriptor folder(open_folder_path(parent.empty() ? "." : parent.c_str()));
    struct stat status;
    if (folder.get() < 0
        || ::fstatat(folder.get(), link.filename().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return true; // nothing to follow: what is missing is said where it is looked for
    return may_follow_from(folder.get(), status);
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
    int links = 0;
    Folder start = named.is_absolute() ? Folder("/", open_folder_path("/")) : working_folder();
    fs::path rest = named;
    for (;;) {
        Target target;
        target.folder = walk_to_folder(start, rest.parent_path(), named, links, nullptr);
        target.name = rest.filename();
        if (target.name == "..") {
            target.is_folder = target.exists = true;
            return target;
        }
        Part found;
        if (!open_part(target.folder, target.name, named, found))
            return target; // a new file
        if (!S_ISLNK(found.status.st_mode)) {
            describe(target, found.status);
            return target;
        }
        // A link names the file: the file it leads to is written, and the link stays.
        if (++links > MOST_LINKS)
            fail(named, WriteProblem::other, "too many levels of symbolic links");
        rest = fs::path(found.link_text);
        start = rest.is_absolute() ? Folder("/", open_folder_path("/")) : target.folder;
    }
}

int open_new(const Folder& folder, const fs::path& name)
{
    return ::openat(
        folder.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}
int open_for_rewriting(const Folder& folder, const fs::path& name, std::size_t size)
{
    const int fd = ::openat(folder.fd(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
#ifdef __linux__
    if (fd < 0 || size == 0)
        return fd;
    // Room past the old content, the file's size and content left as they are until it is
    // written.
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0)
        return fd;
    const int why = errno;
    if (why == EOPNOTSUPP || why == ENOSYS)
        return fd; // the file system reserves nothing ahead
    ::close(fd);
    errno = why;
    return -1;
#else
    (void)size;
    return fd;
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

int rename_within(const Folder& folder, const fs::path& from, const fs::path& to)
{
    return ::renameat(folder.fd(), from.c_str(), folder.fd(), to.c_str()) == 0 ? 0 : errno;
}

void remove_within(const Folder& folder, const fs::path& name)
{
    (void)::unlinkat(folder.fd(), name.c_str(), 0);
}

// A rename lives in the folder's own data: flushing the folder makes the new name durable.
void flush_folder(const Folder& folder)
{
    const FileDescriptor opened(::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() >= 0)
        (void)::fsync(opened.get());
}

#ifdef __linux__

int open_unnamed(const Folder& folder)
{
    return ::openat(folder.fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

bool makes_no_unnamed_files(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

int name_unnamed(int fd, const Folder& folder, const fs::path& name)
{
    const std::string descriptor = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, descriptor.c_str(), folder.fd(), name.c_str(), AT_SYMLINK_FOLLOW) == 0
        ? 0
        : errno;
}

#endif

} // namespace plumvera::write_system

namespace plumvera {

// The safe writer's own (files/safe_write.h), made with this platform's calls.
void make_folders(const std::filesystem::path& path)
{
    using namespace write_system;
    int links = 0;
    fs::path missing;
    Folder folder
        = walk_to_folder(path.is_absolute() ? Folder("/", open_folder_path("/")) : working_folder(),
            path, path, links, &missing);
    for (const fs::path& part : missing) {
        if (part.empty() || part == ".")
            continue;
        if (::mkdirat(folder.fd(), part.c_str(), 0777) != 0 && errno != EEXIST)
            fail_with(path, errno);
        // Made or found, it is opened as any folder on a path is.
        folder = walk_to_folder(folder, part, path, links, nullptr);
    }
}

} // namespace plumvera
