/*
 * Points descriptor 2 at the null device for the life of an object and keeps a duplicate of the
 * old target for the program's own lines. The constructor also publishes the duplicate in a
 * process-wide atomic, so real_standard_error can answer without the object. The destructor undoes
 * both before it closes the duplicate.
 */
#include "platform/quiet_stderr.h"

#include <fcntl.h>

#include <atomic>

#ifdef _WIN32
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define close _close
#define isatty _isatty
#define write_fd(fd, data, size) _write(fd, data, static_cast<unsigned>(size))
constexpr const char* NULL_DEVICE = "NUL";
#else
#include <unistd.h>
#define write_fd(fd, data, size) ::write(fd, data, size)
constexpr const char* NULL_DEVICE = "/dev/null";
#endif

#ifdef PLUMVERA_SANITIZED
#include <cstdint>
#include <sanitizer/common_interface_defs.h>
#endif

namespace plumvera {

namespace {

// Sanitizer reports must reach the terminal or the test log whatever the decoders are told.
void send_sanitizer_reports_to([[maybe_unused]] int fd)
{
#ifdef PLUMVERA_SANITIZED
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
#endif
}

// The saved standard error of the quiet scope alive, or none.
std::atomic<int> saved_standard_error { -1 };

} // namespace

int QuietStderr::real_standard_error()
{
    const int saved = saved_standard_error.load();
    return saved >= 0 ? saved : 2;
}

QuietStderr::QuietStderr()
{
    // Text still buffered would otherwise come out after the switch and be lost.
    std::fflush(stderr);
    saved_ = dup(2);
    // Without a duplicate there is no way back, so nothing is redirected and write() uses
    // descriptor 2.
    if (saved_ < 0)
        return;
    terminal_ = isatty(saved_) != 0;
    saved_standard_error = saved_;
    send_sanitizer_reports_to(saved_);
    const int null_device = ::open(NULL_DEVICE, O_WRONLY);
    if (null_device >= 0) {
        dup2(null_device, 2);
        close(null_device);
    }
}

QuietStderr::~QuietStderr()
{
    if (saved_ < 0)
        return;
    // Flushed before the switch back, so leftover decoder text does not reach the terminal.
    std::fflush(stderr);
    dup2(saved_, 2);
    saved_standard_error = -1;
    send_sanitizer_reports_to(2);
    close(saved_);
}

void QuietStderr::write(std::string_view text)
{
    const std::lock_guard lock(mutex_);
    const int fd = saved_ >= 0 ? saved_ : 2;
    while (!text.empty()) {
        const auto written = write_fd(fd, text.data(), text.size());
        // A write may take just part of the text, hence the loop; on failure the rest is dropped.
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace plumvera
