/*
 * Holds one POSIX file descriptor and closes it exactly once: copying is deleted, and a move
 * leaves -1 in the source, which its destructor skips. On Windows the header declares nothing.
 */
#pragma once

#ifndef _WIN32

#include <unistd.h>

namespace plumvera {

// An open file descriptor, closed when the holder goes; -1 holds none.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : fd_(fd)
    { }
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept
        : fd_(other.fd_)
    {
        other.fd_ = -1;
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        // Without this test, moving a holder onto itself would close its descriptor and lose the
        // number.
        if (this != &other) {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }

private:
    int fd_ = -1;
};

} // namespace plumvera

#endif
