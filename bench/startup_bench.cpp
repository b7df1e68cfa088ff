// From starting the window program to its window painted, as the program itself measures it.
//   build/bench/plumvera_bench_startup [RUNS]
// The platform is QT_QPA_PLATFORM's, offscreen when unset; xvfb-run gives a real X server.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts the probe program with a pipe as its standard output and the current monotonic time in
// its environment, then reads back the milliseconds it prints. main repeats this and reports the
// median.
double run_once()
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        std::exit(1);
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::string spawned = std::to_string(now.tv_sec * 1000000000LL + now.tv_nsec);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipe_ends[1], 1);
        close(pipe_ends[0]);
        setenv("PLUMVERA_SPAWNED_AT_NS", spawned.c_str(), 1);
        execl(PLUMVERA_STARTUP_PROBE, PLUMVERA_STARTUP_PROBE, static_cast<char*>(nullptr));
        _exit(127);
    }
    // While the parent held this end open, read could not see the end of the pipe and would block
    // if the probe died silently.
    close(pipe_ends[1]);
    char text[64] = {};
    // One byte is left out so that the text stays zero-terminated for strtod.
    const ssize_t got = read(pipe_ends[0], text, sizeof text - 1);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got <= 0) {
        std::fprintf(stderr, "the probe reported nothing\n");
        std::exit(1);
    }
    return std::strtod(text, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // The final 0 keeps a value the user has set; the probes inherit it.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(run_once());
    std::sort(times.begin(), times.end());
    std::printf("start to window painted (%s), median of %d: %.1f ms (target at most 400)\n",
        std::getenv("QT_QPA_PLATFORM"), runs, times[times.size() / 2]);
    return 0;
}
