// An interrupted process removes the temporary files it was writing before it ends.
//
// On POSIX the interruptions are taken by a thread of its own, which waits for them with the
// signals blocked in every thread the program starts: it may then wait for a temporary name being
// made or renamed, which a signal handler could not, so that no name is made behind the removal's
// back. A thread that was started before and takes such a signal passes it on to that thread.
#include "files/interruptions.h"

#include "unfinished_files.h"

#include <csignal>

#ifdef _WIN32
#include <windows.h>
#else
#include <atomic>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace plumvera {

namespace {

#ifdef _WIN32

// Ctrl+C, Ctrl+Break, a closed console window, a log-off: Windows calls this on a thread of its
// own, and the default handling, which ends the process, follows.
BOOL WINAPI on_console_event(DWORD)
{
    unfinished_files::remove_all_for_good();
    return FALSE;
}

#else

constexpr int INTERRUPTIONS[] = { SIGINT, SIGTERM, SIGHUP };

// The thread that waits for the interruptions, as the system numbers threads.
std::atomic<pid_t> watcher { 0 };
// The process the watcher runs in: a child made by fork() has no watcher of its own yet.
std::atomic<pid_t> watched_process { 0 };

// In a thread that has the signal unblocked (one started before the watcher): the watcher, which
// has it blocked, takes it over.
void pass_to_watcher(int signal)
{
    ::syscall(SYS_tgkill, ::getpid(), watcher.load(), signal);
}

// Removes the temporary files, then ends the process as the signal's default action does, so
// that it ends with the signal's status.
[[noreturn]] void watch(sigset_t interruptions)
{
    watcher = static_cast<pid_t>(::syscall(SYS_gettid));
    int signal = 0;
    while (::sigwait(&interruptions, &signal) != 0) { }
    unfinished_files::remove_all_for_good();
    std::signal(signal, SIG_DFL);
    sigset_t taken;
    sigemptyset(&taken);
    sigaddset(&taken, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

sigset_t watched;

// A child made by fork() has no watcher: its interruptions are unblocked and at their default
// actions again, and so are those of any program it runs.
void restore_in_child()
{
    for (const int signal : INTERRUPTIONS)
        if (sigismember(&watched, signal))
            std::signal(signal, SIG_DFL);
    ::pthread_sigmask(SIG_UNBLOCK, &watched, nullptr);
}

#endif

} // namespace

void remove_unfinished_files_when_interrupted()
{
#ifdef _WIN32
    SetConsoleCtrlHandler(on_console_event, TRUE);
#else
    // A write to a pipe whose reader has gone fails as any failed write does (EPIPE), said as
    // such, instead of ending the process wherever it stands.
    std::signal(SIGPIPE, SIG_IGN);

    if (watched_process.exchange(::getpid()) == ::getpid())
        return;
    sigset_t interruptions;
    sigemptyset(&interruptions);
    for (const int signal : INTERRUPTIONS) {
        struct sigaction before
        { };
        ::sigaction(signal, nullptr, &before);
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (before.sa_handler != SIG_IGN)
            sigaddset(&interruptions, signal);
    }
    // Blocked here, in every thread started from here on, and in the watcher, which inherits it.
    ::pthread_sigmask(SIG_BLOCK, &interruptions, nullptr);
    watcher = 0;
    std::thread(watch, interruptions).detach();
    while (watcher.load() == 0)
        std::this_thread::yield();
    for (const int signal : INTERRUPTIONS) {
        if (!sigismember(&interruptions, signal))
            continue;
        struct sigaction passed
        { };
        passed.sa_handler = pass_to_watcher;
        sigemptyset(&passed.sa_mask);
        ::sigaction(signal, &passed, nullptr);
    }
    watched = interruptions;
    static std::once_flag child_hook;
    std::call_once(child_hook, [] { ::pthread_atfork(nullptr, nullptr, restore_in_child); });
#endif
}

} // namespace plumvera
