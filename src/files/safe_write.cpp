#include "files/safe_write.h"

#include "files/path_text.h"
#include "platform/quiet_stderr.h"

#include "unfinished_files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace plumvera {

namespace fs = std::filesystem;

WriteError::WriteError(const fs::path& file, WriteProblem problem, const std::string& why)
    : Error(path_text(file) + ": cannot be written: " + why)
    , problem_(problem)
    , why_(why)
{ }

namespace {

[[noreturn]] void fail(const fs::path& named, WriteProblem problem, const std::string& why)
{
    throw WriteError(named, problem, why);
}

WriteProblem problem_of(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return WriteProblem::no_folder;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return WriteProblem::disk_full;
    case ENOMEM:
        return WriteProblem::no_memory;
    case EROFS:
        return WriteProblem::read_only_file_system;
    case ENAMETOOLONG:
        return WriteProblem::name_too_long;
    case EACCES:
    case EPERM:
        return WriteProblem::permission_denied;
    default:
        return WriteProblem::other;
    }
}

[[noreturn]] void fail_with(const fs::path& named, int error)
{
    fail(named, problem_of(error), std::strerror(error));
}

// What a path names once its links are followed.
struct Target
{
    fs::path file;
    bool exists = false;
    bool folder = false;
    bool regular = false; // replaced whole; anything else that exists is written directly
    bool write_protected = false;
#ifndef _WIN32
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
#endif
};

#ifdef _WIN32

int open_new(const fs::path& file)
{
    return _wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int open_existing(const fs::path& file)
{
    return _wopen(file.c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY);
}
// Windows reserves no room ahead: the file is emptied and written.
int open_for_rewriting(const fs::path& file, std::size_t)
{
    return open_existing(file);
}
int cut_at(int, std::size_t)
{
    return 0;
}
int open_direct(const fs::path& file)
{
    return _wopen(file.c_str(), _O_WRONLY | _O_BINARY);
}
int write_some(int fd, const char* data, std::size_t size)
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

// Links are followed by hand: Windows keeps no shared folders of the kind links are planted in.
fs::path followed(const fs::path& named)
{
    constexpr int MOST_LINKS = 40;
    fs::path file = named;
    for (int links = 0; links < MOST_LINKS; ++links) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(file, error)))
            return file;
        const fs::path next = fs::read_symlink(file, error);
        if (error)
            fail(named, WriteProblem::other, error.message());
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    fail(named, WriteProblem::other, "too many levels of symbolic links");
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

#else

int open_new(const fs::path& file)
{
    return ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
int open_existing(const fs::path& file)
{
    return ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
}
// The file opened for writing its new content over the old from the start, with room for all of
// it reserved first where the file system can: -1 with errno set (ENOSPC, EDQUOT) when the disk
// cannot hold it, the old content untouched. Elsewhere the file is emptied and written.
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
        return open_existing(file);
    }
    ::close(fd);
    errno = why;
    return -1;
#else
    (void)size;
    return open_existing(file);
#endif
}
// What was left of the old content past the new is cut away.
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
ssize_t write_some(int fd, const char* data, std::size_t size)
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
    const int fd
        = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

// The system's own rule (fs.protected_symlinks): in a sticky folder that everyone may write to,
// such as /tmp, a link is followed only by its owner or when the folder's owner made it.
bool may_follow(const fs::path& link, const struct stat& status)
{
    struct stat folder;
    const fs::path parent = link.parent_path();
    if (::stat(parent.empty() ? "." : parent.c_str(), &folder) != 0)
        return true;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || status.st_uid == ::geteuid() || status.st_uid == folder.st_uid;
}

// Where a path leads through its links, component by component, each link followed only where
// the system would: a link another user planted in a shared folder is refused wherever it stands
// in the path, as a folder on the way as much as the file itself. The path returned holds no
// link; a part that does not exist yet ends the walk, with the rest appended as named.
fs::path followed(const fs::path& named)
{
    constexpr int MOST_LINKS = 40; // as the system gives up on link loops
    int links = 0;
    std::vector<fs::path> pending(named.begin(), named.end());
    std::reverse(pending.begin(), pending.end()); // the next part at the back
    fs::path walked;
    while (!pending.empty()) {
        const fs::path part = pending.back();
        pending.pop_back();
        if (part.empty())
            continue;
        const fs::path candidate = walked.empty() ? part : walked / part;
        struct stat status;
        if (part == part.root_path()) {
            walked = candidate;
            continue;
        }
        if (::lstat(candidate.c_str(), &status) != 0) {
            walked = candidate;
            break; // nothing further exists to be a link
        }
        if (!S_ISLNK(status.st_mode)) {
            walked = candidate;
            continue;
        }
        if (!may_follow(candidate, status))
            fail(named, WriteProblem::permission_denied,
                "it leads through a link that another user made in a shared folder");
        if (++links > MOST_LINKS)
            fail(named, WriteProblem::other, "too many levels of symbolic links");
        std::error_code error;
        const fs::path next = fs::read_symlink(candidate, error);
        if (error)
            fail(named, WriteProblem::other, error.message());
        if (next.is_absolute())
            walked.clear();
        const std::vector<fs::path> parts(next.begin(), next.end());
        pending.insert(pending.end(), parts.rbegin(), parts.rend());
    }
    for (auto rest = pending.rbegin(); rest != pending.rend(); ++rest)
        walked /= *rest;
    return walked;
}

// The number of a stream the program already holds open, when the path names it through
// /dev/stdout, /dev/fd/N or /proc/self/fd/N: the bytes then go to that stream, after what the
// program wrote there before and before what it writes after.
std::optional<int> own_stream(const fs::path& named)
{
    constexpr int MOST_LINKS = 40;
    fs::path file = named;
    for (int links = 0; links < MOST_LINKS; ++links) {
        const std::string text = file.lexically_normal().string();
        for (const std::string_view folder : { "/proc/self/fd/", "/dev/fd/" }) {
            if (!text.starts_with(folder))
                continue;
            const std::string_view number = std::string_view(text).substr(folder.size());
            int fd = -1;
            const auto [end, error]
                = std::from_chars(number.data(), number.data() + number.size(), fd);
            if (error == std::errc() && end == number.data() + number.size())
                return fd;
        }
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(file, error)))
            return std::nullopt;
        const fs::path next = fs::read_symlink(file, error);
        if (error)
            return std::nullopt;
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return std::nullopt;
}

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

Target find_target(const fs::path& named)
{
    // Where the links lead, refusing a link another user planted in a shared folder whatever
    // the system's own setting; a link to a file still to be made leads to that file.
    Target target { followed(named) };
#ifdef __linux__
    // The system follows the links itself, by its own rules, and says what they led to; the
    // terminal or a pipe behind /dev/stdout has no path and keeps the name given.
    const int fd = ::open(named.c_str(), O_PATH | O_CLOEXEC);
    if (fd >= 0) {
        struct stat status;
        const bool known = ::fstat(fd, &status) == 0;
        const int error = errno;
        char resolved[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = ::readlink(link.c_str(), resolved, sizeof resolved - 1);
        ::close(fd);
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

#endif

// Writes all the bytes; the error number of the first failure, or 0.
int write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const auto written = write_some(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Short, so that any name the folder takes can be saved; the same for every target.
fs::path temporary_name()
{
    static thread_local std::mt19937_64 generator { std::random_device {}() };
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".plumvera-";
    for (int i = 0; i < 8; ++i)
        name += letters[generator() % (sizeof letters - 1)];
    return path_from_text(name + ".tmp");
}

// A new, empty file in the folder with a name no file has, open for writing and registered for
// removal on interruption; -1 with errno set when the folder takes none.
int open_named_temporary(const fs::path& folder, fs::path& temporary, int& slot)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = folder / temporary_name();
        slot = unfinished_files::add(temporary);
        const int fd = open_new(temporary);
        if (fd >= 0)
            return fd;
        const int error = errno;
        unfinished_files::remove(slot);
        slot = -1;
        temporary.clear();
        if (error != EEXIST) {
            errno = error;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

#ifdef __linux__

// A file in the folder without a name: whatever becomes of the process before it is named,
// nothing is left. -1 with errno set where the file system makes none.
int open_unnamed_temporary(const fs::path& folder)
{
    return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

bool makes_no_unnamed_files(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Gives the unnamed file a temporary name in its folder; 0, or the error number.
int give_temporary_name(int fd, const fs::path& folder, fs::path& temporary, int& slot)
{
    const std::string descriptor = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = folder / temporary_name();
        slot = unfinished_files::add(temporary);
        if (::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW)
            == 0)
            return 0;
        const int error = errno;
        unfinished_files::remove(slot);
        slot = -1;
        temporary.clear();
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

#endif

bool folder_refuses_new_files(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

} // namespace

StagedFile::StagedFile(const fs::path& target, std::string_view bytes)
    : named_(target)
{
    if (target.filename().empty())
        fail(WriteProblem::not_a_file, "not a file name");
#ifndef _WIN32
    if (auto stream = own_stream(target)) {
        // Standard error may be pointed at the null device while pictures are decoded.
        if (*stream == STDERR_FILENO)
            stream = QuietStderr::real_standard_error();
        fd_ = ::fcntl(*stream, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0)
            fail_with(named_, errno);
        route_ = Route::direct;
        content_.assign(bytes);
        return;
    }
#endif
    const Target found = find_target(target);
    target_ = found.file;
    if (found.folder)
        fail(WriteProblem::not_a_file, "it is a folder");
    if (found.exists && !found.regular) {
        // A device, a pipe, the terminal: written directly at commit, never replaced.
        fd_ = open_direct(named_);
        if (fd_ < 0) {
            const int why = errno;
            if (why == ENXIO)
                fail(WriteProblem::not_writable, "nothing is reading from it");
            fail_with(named_, why);
        }
        route_ = Route::direct;
        content_.assign(bytes);
        return;
    }
    if (found.write_protected)
        fail(WriteProblem::write_protected, "the file is write-protected");

    const fs::path folder = target_.parent_path();
    int fd = -1;
#ifdef __linux__
    fd = open_unnamed_temporary(folder);
    if (fd < 0 && makes_no_unnamed_files(errno))
        fd = open_named_temporary(folder, temporary_, temporary_slot_);
#else
    fd = open_named_temporary(folder, temporary_, temporary_slot_);
#endif
    if (fd < 0) {
        const int why = errno;
        if (found.exists && folder_refuses_new_files(why)) {
            route_ = Route::in_place;
            content_.assign(bytes);
            return;
        }
        fail_with(named_, why);
    }

    keep_owner_and_mode(fd, found);
    int why = write_all(fd, bytes);
    if (why == 0 && flush_to_disk(fd) != 0)
        why = errno;
    if (temporary_.empty()) {
        fd_ = fd; // the unnamed file, named at commit
    } else if (close_file(fd) != 0 && why == 0) {
        why = errno;
    }
    if (why != 0) {
        forget_temporary();
        fail_with(named_, why);
    }
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : named_(std::move(other.named_))
    , target_(std::move(other.target_))
    , route_(other.route_)
    , temporary_(std::exchange(other.temporary_, {}))
    , temporary_slot_(std::exchange(other.temporary_slot_, -1))
    , fd_(std::exchange(other.fd_, -1))
    , content_(std::move(other.content_))
    , committed_(std::exchange(other.committed_, true))
{ }

StagedFile::~StagedFile()
{
    forget_temporary();
}

void StagedFile::forget_temporary() noexcept
{
    if (fd_ >= 0)
        close_file(fd_);
    fd_ = -1;
    if (!temporary_.empty()) {
        std::error_code ignored;
        fs::remove(temporary_, ignored);
        temporary_.clear();
    }
    unfinished_files::remove(temporary_slot_);
    temporary_slot_ = -1;
}

void StagedFile::fail(WriteProblem problem, const std::string& why) const
{
    plumvera::fail(named_, problem, why);
}

void StagedFile::commit()
{
    if (committed_)
        return;
    committed_ = true;
    if (route_ == Route::direct) {
        int why = write_all(fd_, content_);
        if (close_file(fd_) != 0 && why == 0)
            why = errno;
        fd_ = -1;
        if (why != 0)
            fail(problem_of(why), std::strerror(why));
        return;
    }
    if (route_ == Route::in_place) {
        const int fd = open_for_rewriting(target_, content_.size());
        if (fd < 0) {
            // Nothing of the file was touched: a disk without room for the new content is
            // found before the old content is cut.
            const int why = errno;
            fail(problem_of(why), std::strerror(why));
        }
        int why = write_all(fd, content_);
        if (why == 0 && cut_at(fd, content_.size()) != 0)
            why = errno;
        if (why == 0 && flush_to_disk(fd) != 0)
            why = errno;
        if (close_file(fd) != 0 && why == 0)
            why = errno;
        if (why != 0)
            fail(problem_of(why),
                std::string(std::strerror(why))
                    + " (the folder takes no new file, so the file was rewritten in place and may "
                      "be incomplete)");
        return;
    }
#ifdef __linux__
    if (fd_ >= 0) {
        // The complete content gets a name only now, and at once the target's.
        if (const int why
            = give_temporary_name(fd_, target_.parent_path(), temporary_, temporary_slot_)) {
            forget_temporary();
            fail(problem_of(why), std::strerror(why));
        }
        close_file(fd_);
        fd_ = -1;
    }
#endif
    std::error_code error;
    fs::rename(temporary_, target_, error);
    if (error) {
        forget_temporary();
        fail(problem_of(error.default_error_condition().value()), error.message());
    }
    temporary_.clear();
    forget_temporary();
    flush_folder(target_.parent_path());
}

void commit_together(std::vector<StagedFile>& files)
{
    for (const auto route :
        { StagedFile::Route::direct, StagedFile::Route::in_place, StagedFile::Route::replace })
        for (StagedFile& file : files)
            if (file.route_ == route)
                file.commit();
}

void write_file_atomically(const fs::path& target, std::string_view bytes)
{
    StagedFile(target, bytes).commit();
}

} // namespace plumvera
