#pragma once

#ifndef _WIN32

#include <unistd.h>

namespace plumvera {

// An open file descriptor, closed when the holder goes; -1 holds none.
class FileDescriptor
{
public:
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
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace plumvera

#endif
