#include "files/safe_write.h"

#include "files/path_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace plumvera {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
int open_new(const fs::path& file)
{
    return _wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int open_existing(const fs::path& file)
{
    return _wopen(file.c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY);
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
// The read-only attribute makes a file unwritable for everyone.
bool may_write(const fs::path& file)
{
    return _waccess(file.c_str(), 2) == 0;
}
void copy_permissions(int, const fs::path&) { }
// Windows makes a rename durable by itself.
void flush_folder(const fs::path&) { }
#else
int open_new(const fs::path& file)
{
    return ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
int open_existing(const fs::path& file)
{
    return ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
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
bool may_write(const fs::path& file)
{
    return ::access(file.c_str(), W_OK) == 0 || errno == ENOENT;
}
void copy_permissions(int fd, const fs::path& target)
{
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0)
        (void)::fchmod(fd, existing.st_mode & 07777);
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
#endif

[[noreturn]] void fail(const fs::path& named, const std::string& why)
{
    throw WriteError(path_text(named) + ": cannot be written: " + why);
}

// The file a path finally names, following every symbolic link on the way; a link to a file
// that does not exist yet names that file.
fs::path followed(const fs::path& named)
{
    constexpr int MOST_LINKS = 40; // as the system gives up on link loops
    fs::path file = named;
    for (int links = 0; links < MOST_LINKS; ++links) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(file, error)))
            return file;
        const fs::path next = fs::read_symlink(file, error);
        if (error)
            fail(named, error.message());
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    fail(named, "too many levels of symbolic links");
}

// Writes all the bytes, flushes them to the disk and closes the file; the error number of the
// first step that failed, or 0.
int write_all(int fd, std::string_view bytes)
{
    int error = 0;
    while (!bytes.empty()) {
        const auto written = write_some(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (error == 0 && flush_to_disk(fd) != 0)
        error = errno;
    if (close_file(fd) != 0 && error == 0)
        error = errno;
    return error;
}

std::string random_suffix()
{
    static thread_local std::mt19937_64 generator { std::random_device {}() };
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int i = 0; i < 8; ++i)
        suffix += letters[generator() % (sizeof letters - 1)];
    return suffix;
}

// A new, empty file beside the target, open for writing; -1 with errno set when the folder
// takes none.
int open_temporary(const fs::path& target, fs::path& temporary)
{
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        std::string name(1, '.');
        name.append(path_text(target.filename()))
            .append(1, '.')
            .append(random_suffix())
            .append(".tmp");
        temporary = target.parent_path() / path_from_text(name);
        fd = open_new(temporary);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    return fd;
}

bool folder_refuses_new_files(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

} // namespace

StagedFile::StagedFile(const fs::path& target, std::string_view bytes)
    : named_(target)
{
    if (target.filename().empty())
        fail(named_, "not a file name");
    target_ = followed(target);
    std::error_code error;
    const fs::file_status status = fs::status(target_, error);
    if (fs::is_directory(status))
        fail(named_, "it is a folder");
    const bool exists = fs::exists(status);
    if (exists && !may_write(target_))
        fail(named_, "the file is write-protected");

    const int fd = open_temporary(target_, temporary_);
    if (fd < 0) {
        const int why = errno;
        temporary_.clear();
        if (exists && folder_refuses_new_files(why)) {
            in_place_.assign(bytes);
            return;
        }
        fail(named_, std::strerror(why));
    }
    copy_permissions(fd, target_);
    if (const int why = write_all(fd, bytes)) {
        fs::remove(temporary_, error);
        temporary_.clear();
        fail(named_, std::strerror(why));
    }
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : named_(std::move(other.named_))
    , target_(std::move(other.target_))
    , temporary_(std::exchange(other.temporary_, {}))
    , in_place_(std::move(other.in_place_))
    , committed_(std::exchange(other.committed_, true))
{ }

StagedFile::~StagedFile()
{
    if (!temporary_.empty()) {
        std::error_code ignored;
        fs::remove(temporary_, ignored);
    }
}

void StagedFile::commit()
{
    if (committed_)
        return;
    committed_ = true;
    if (temporary_.empty()) {
        const int fd = open_existing(target_);
        const int why = fd < 0 ? errno : write_all(fd, in_place_);
        if (why != 0)
            fail(named_,
                std::string(std::strerror(why))
                    + " (the folder takes no new file, so the file was rewritten in place and may "
                      "be incomplete)");
        return;
    }
    std::error_code error;
    fs::rename(temporary_, target_, error);
    if (error) {
        const std::string why = error.message();
        fs::remove(temporary_, error);
        temporary_.clear();
        fail(named_, why);
    }
    temporary_.clear();
    flush_folder(target_.parent_path());
}

void write_file_atomically(const fs::path& target, std::string_view bytes)
{
    StagedFile(target, bytes).commit();
}

} // namespace plumvera
