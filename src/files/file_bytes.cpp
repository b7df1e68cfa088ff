// Reading an input file whole, as only a regular file is read: a pipe or a device would block or
// never end, and a size is known before anything is read.
#include "file_bytes.h"

#include "files/image_file.h"

#include "file_descriptor.h"
#include "image_limits.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace plumvera {

namespace fs = std::filesystem;

namespace {

constexpr char TOO_LARGE[] = "the file is too large to open (over 2 GB)";
constexpr char NOT_REGULAR[] = "not a regular file (a device, a pipe or a socket)";
constexpr char FOLDER[] = "is a folder, not an image file";

} // namespace

#ifdef _WIN32

namespace {

// Closes the file on every way out of read_whole, throws included. It cannot be copied, as two
// holders would close the same handle twice. CreateFileW reports failure as INVALID_HANDLE_VALUE,
// not null.
class Handle
{
public:
    explicit Handle(HANDLE handle)
        : handle_(handle)
    { }
    ~Handle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

} // namespace

std::vector<std::uint8_t> read_file_bytes(const fs::path& file)
{
    // Backup semantics lets a folder be opened too, so that it is named as one.
    const Handle in(CreateFileW(file.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (in.get() == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            throw ImageError(file, ImageProblem::missing, "no such file");
        if (error == ERROR_ACCESS_DENIED)
            throw ImageError(file, ImageProblem::no_permission,
                "cannot be opened for reading (permission denied)");
        throw ImageError(file, ImageProblem::unreadable, "cannot be opened for reading");
    }
    if (GetFileType(in.get()) != FILE_TYPE_DISK)
        throw ImageError(file, ImageProblem::not_a_file, NOT_REGULAR);
    BY_HANDLE_FILE_INFORMATION information {};
    if (!GetFileInformationByHandle(in.get(), &information))
        throw ImageError(file, ImageProblem::unreadable, "cannot be read");
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw ImageError(file, ImageProblem::not_a_file, FOLDER);
    const std::uint64_t size
        = (std::uint64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    if (size > LARGEST_IMAGE_FILE)
        throw ImageError(file, ImageProblem::too_large, TOO_LARGE);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        const DWORD asked
            = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        if (!ReadFile(in.get(), bytes.data() + done, asked, &read, nullptr) || read == 0)
            throw ImageError(file, ImageProblem::unreadable, "cannot be read");
        done += read;
    }
    return bytes;
}

#else

std::vector<std::uint8_t> read_file_bytes(const fs::path& file)
{
    // Not blocking: opening a pipe that no program writes to would wait for ever.
    const FileDescriptor in(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (in.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw ImageError(file, ImageProblem::missing, "no such file");
        if (errno == EACCES)
            throw ImageError(file, ImageProblem::no_permission,
                "cannot be opened for reading (permission denied)");
        throw ImageError(file, ImageProblem::unreadable,
            std::string("cannot be opened for reading: ") + std::strerror(errno));
    }
    struct stat status;
    if (::fstat(in.get(), &status) != 0)
        throw ImageError(file, ImageProblem::unreadable, "cannot be read");
    if (S_ISDIR(status.st_mode))
        throw ImageError(file, ImageProblem::not_a_file, FOLDER);
    if (!S_ISREG(status.st_mode))
        throw ImageError(file, ImageProblem::not_a_file, NOT_REGULAR);
    if (static_cast<std::uint64_t>(status.st_size) > LARGEST_IMAGE_FILE)
        throw ImageError(file, ImageProblem::too_large, TOO_LARGE);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t read = ::read(in.get(), bytes.data() + done, bytes.size() - done);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            throw ImageError(file, ImageProblem::unreadable, "cannot be read");
        done += static_cast<std::size_t>(read);
    }
    return bytes;
}

#endif

} // namespace plumvera
