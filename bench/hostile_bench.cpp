// The batch command on each of the tests' hostile and costly files, as a process of its own: how
// long it takes to end (refused or traced, with its one line) and its peak memory, medians of
// RUNS, against the targets of 3 s and 500 MB. Run it under taskset -c 0,1 for two cores.
//   build/bench/plumvera_measure_hostile [RUNS] [NAME_PART]
#include "file_util.h"
#include "hostile_files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr double TARGET_SECONDS = 3.0;
constexpr double TARGET_MEGABYTES = 500.0;

struct Run
{
    double seconds = 0;
    int exit_code = -1; // -1 when killed by a signal
};

// Runs the command with its output and messages sent nowhere.
Run run(const std::vector<std::string>& command)
{
    std::vector<char*> arguments;
    for (const auto& word : command)
        arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, arguments[0], &quiet, nullptr, arguments.data(), environ) != 0) {
        std::fprintf(stderr, "cannot run %s\n", arguments[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&quiet);
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return { seconds, WIFEXITED(status) ? WEXITSTATUS(status) : -1 };
}

// The command's peak memory, as GNU time reads it in a small process of its own.
double peak_megabytes(const fs::path& folder, const std::vector<std::string>& command)
{
    const std::string peak_file = (folder / "peak.txt").string();
    std::vector<std::string> timed = { "/usr/bin/time", "-f", "%M", "-o", peak_file };
    timed.insert(timed.end(), command.begin(), command.end());
    run(timed);
    long peak_kb = 0;
    if (FILE* peak = std::fopen(peak_file.c_str(), "r")) {
        char line[256];
        // The figure is the last line: time writes a line of its own before it for a failure.
        while (std::fgets(line, sizeof line, peak) != nullptr)
            if (std::sscanf(line, "%ld", &peak_kb) != 1)
                peak_kb = 0;
        std::fclose(peak);
    }
    return peak_kb / 1000.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string wanted = argc > 2 ? argv[2] : "";
    const fs::path folder = fs::temp_directory_path() / "plumvera-measure-hostile";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& file : plumvera::testing::hostile_files(PLUMVERA_FIXTURES))
        files.emplace_back("hostile-" + file.name, file.bytes);
    for (const auto& file : plumvera::testing::costly_files())
        files.emplace_back("costly-" + file.name, file.bytes);

    std::printf("%-32s %10s %8s %10s %5s  (medians of %d; target %.0f s and %.0f MB)\n", "file",
        "bytes", "seconds", "peak MB", "exit", runs, TARGET_SECONDS, TARGET_MEGABYTES);
    bool all_within = true;
    for (const auto& [name, bytes] : files) {
        if (name.find(wanted) == std::string::npos)
            continue;
        const fs::path input = folder / name;
        plumvera::testing::write_text(input, bytes);
        const std::vector<std::string> command
            = { PLUMVERA_TRACE_EXE, input.string(), (folder / "out.svg").string() };
        std::vector<double> seconds;
        int exit_code = 0;
        for (int i = 0; i < runs; ++i) {
            const Run once = run(command);
            seconds.push_back(once.seconds);
            exit_code = once.exit_code;
        }
        const double peak = peak_megabytes(folder, command);
        const double time = median(seconds);
        const bool within = time <= TARGET_SECONDS && peak <= TARGET_MEGABYTES
            && (exit_code == 0 || exit_code == 1);
        all_within = all_within && within;
        std::printf("%-32s %10zu %8.2f %10.1f %5d%s\n", name.c_str(), bytes.size(), time, peak,
            exit_code, within ? "" : "  over the target");
    }
    fs::remove_all(folder);
    return all_within ? 0 : 1;
}
