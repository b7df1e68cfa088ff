#pragma once

#include <cstdio>
#include <mutex>
#include <string_view>

namespace plumvera {

// While alive, the process's standard error goes to the null device, so that the warnings and
// errors image decoders print on their own (libpng, libjpeg, libtiff) stay off the terminal; the
// program's own lines still reach it through write(). Meant for one scope at a time.
class QuietStderr
{
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

    bool is_terminal() const { return terminal_; }
    // The descriptor the process's standard error had before: where the program's own lines,
    // and an output named /dev/stderr, go while the decoders are kept quiet.
    static int real_standard_error();
    // Writes the text as it is, in one piece even when several threads write.
    void write(std::string_view text);

private:
    int saved_ = -1;
    bool terminal_ = false;
    std::mutex mutex_;
};

} // namespace plumvera
