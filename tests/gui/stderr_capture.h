#pragma once

#include "file_util.h"
#include "temp_dir.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

// Collects everything written to the standard error stream while it lives, from std::cerr and
// from C libraries alike.
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush(stderr);
        saved_ = dup(2);
        const int file
            = ::open((folder_ / "stderr.txt").string().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, 2);
        ::close(file);
    }
    ~StderrCapture() { restore(); }

    std::string text()
    {
        restore();
        return plumvera::testing::read_text(folder_ / "stderr.txt");
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }

    plumvera::testing::TempDir folder_;
    int saved_ = -1;
};
