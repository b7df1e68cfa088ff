// Running a program of the benchmarks' as a child process: how long it took, how it ended, and its
// peak memory as GNU time reads it.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace plumvera::bench {

struct ChildRun
{
    double seconds = 0;
    int exit_code = -1; // -1 when a signal ended it
};

// Runs the command with its output sent nowhere, and its messages too when asked; a command that
// cannot be started ends the benchmark.
inline ChildRun run_child(const std::vector<std::string>& command, bool quiet_messages)
{
    std::vector<char*> arguments;
    for (const auto& word : command)
        arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    if (quiet_messages)
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, arguments[0], &quiet, nullptr, arguments.data(), environ) != 0) {
        std::fprintf(stderr, "cannot run %s\n", arguments[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&quiet);
    return { seconds, WIFEXITED(status) ? WEXITSTATUS(status) : -1 };
}

// The command run under GNU time with its report in PEAK_FILE. A child started from this process
// counts this process's own peak as its own, so the peak is read by a small process of its own.
inline std::vector<std::string> under_gnu_time(
    const std::string& peak_file, const std::vector<std::string>& command)
{
    std::vector<std::string> timed = { "/usr/bin/time", "-f", "%M", "-o", peak_file };
    timed.insert(timed.end(), command.begin(), command.end());
    return timed;
}

// The peak in kilobytes that GNU time wrote: its last line, since it writes a line of its own
// before it for a failed command. 0 when there is none.
inline long peak_kilobytes_in(const std::string& peak_file)
{
    long peak_kb = 0;
    if (FILE* peak = std::fopen(peak_file.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, peak) != nullptr)
            if (std::sscanf(line, "%ld", &peak_kb) != 1)
                peak_kb = 0;
        std::fclose(peak);
    }
    return peak_kb;
}

} // namespace plumvera::bench
