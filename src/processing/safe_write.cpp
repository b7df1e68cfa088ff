/*
 * Replaces a file's content in two steps: the constructor of StagedFile writes and flushes all
 * bytes to a new hidden file in the target's folder, and commit() renames that file over the
 * target. The platform calls behind the small wrappers report failure through errno, which the
 * constructor turns into a WriteError. While temporary_ holds a path, the object owns that file
 * and its destructor removes it; an empty path means nothing is left to clean up.
 */
#include "safe_write.h"

#include "image_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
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
int write_some(int fd, const char* data, std::size_t size)
{
    // The cap of 1 GiB a call keeps the count within the int that _write returns; the caller's
    // loop sends the rest, so 3 GiB takes at least three calls.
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
void copy_permissions(int, const fs::path&) { }
#else
int open_new(const fs::path& file)
{
    return ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
void copy_permissions(int fd, const fs::path& target)
{
    struct stat existing;
    // The mask drops the file type from st_mode and keeps the permission, set-id and sticky bits.
    // With no existing target, the mode given at opening stands.
    if (::stat(target.c_str(), &existing) == 0)
        (void)::fchmod(fd, existing.st_mode & 07777);
}
#endif

std::string random_suffix()
{
    static thread_local std::mt19937_64 generator { std::random_device {}() };
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int i = 0; i < 8; ++i)
        suffix += letters[generator() % (sizeof letters - 1)];
    return suffix;
}

[[noreturn]] void fail(const fs::path& target, const std::string& why)
{
    throw WriteError(path_text(target) + ": cannot be written: " + why);
}

} // namespace

StagedFile::StagedFile(const fs::path& target, std::string_view bytes)
    : target_(target)
{
    if (target.filename().empty())
        fail(target, "not a file name");
    std::error_code error;
    if (fs::is_directory(target, error))
        fail(target, "it is a folder");

    // Staging in the target's own folder lets the later rename stay a change of name rather than a
    // copy between file systems.
    const fs::path folder = target.parent_path();
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        std::string name(1, '.');
        name.append(path_text(target.filename()))
            .append(1, '.')
            .append(random_suffix())
            .append(".tmp");
        temporary_ = folder / path_from_text(name);
        fd = open_new(temporary_);
        // Only a name already taken is worth another random suffix; any other error would come
        // back each time.
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        fail(target, std::strerror(errno));

    copy_permissions(fd, target);
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    int saved_errno = 0;
    while (left > 0) {
        const auto written = write_some(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            saved_errno = errno;
            break;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (saved_errno == 0 && flush_to_disk(fd) != 0)
        saved_errno = errno;
    if (close_file(fd) != 0 && saved_errno == 0)
        saved_errno = errno;
    // A throwing constructor means the destructor never runs, so the temporary file has to be
    // removed here.
    if (saved_errno != 0) {
        fs::remove(temporary_, error);
        fail(target, std::strerror(saved_errno));
    }
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_))
    , temporary_(std::exchange(other.temporary_, {}))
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
    std::error_code error;
    fs::rename(temporary_, target_, error);
    if (error) {
        // The reason is kept first, as the removal below overwrites error.
        const std::string why = error.message();
        fs::remove(temporary_, error);
        temporary_.clear();
        fail(target_, why);
    }
    temporary_.clear();
}

void write_file_atomically(const fs::path& target, std::string_view bytes)
{
    StagedFile(target, bytes).commit();
}

} // namespace plumvera
