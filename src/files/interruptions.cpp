// An interrupted process removes the temporary files it was writing before it ends.
#include "files/interruptions.h"

#include "unfinished_files.h"

#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

namespace plumvera {

namespace {

#ifdef _WIN32

// Ctrl+C, Ctrl+Break, a closed console window, a log-off: the default handling, which ends the
// process, follows.
BOOL WINAPI on_console_event(DWORD)
{
    unfinished_files::remove_all();
    return FALSE;
}

#else

// Then the signal's own default action, so that the process ends with the signal's status.
void on_signal(int signal)
{
    unfinished_files::remove_all();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

#endif

} // namespace

void remove_unfinished_files_when_interrupted()
{
#ifdef _WIN32
    SetConsoleCtrlHandler(on_console_event, TRUE);
#else
    for (const int signal : { SIGINT, SIGTERM, SIGHUP }) {
        struct sigaction now
        { };
        struct sigaction before
        { };
        now.sa_handler = on_signal;
        sigemptyset(&now.sa_mask);
        ::sigaction(signal, nullptr, &before);
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (before.sa_handler != SIG_IGN)
            ::sigaction(signal, &now, nullptr);
    }
#endif
}

} // namespace plumvera
