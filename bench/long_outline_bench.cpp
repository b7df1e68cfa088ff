// Pages of long outlines (hairlines at 0, 45 and 90 degrees, combs, waves, spirals, rings) as
// one-bit PNG files, each through the batch command with and without --crop auto, and through
// the window's actions without widgets (open, Vectoritzar, the double-click's box and the trace
// of it), each a process of its own on two cores (taskset -c 0,1), timed and its peak memory read
// by GNU time. Prints each file's median time, its largest peak and how it ended (0 traced, 1
// refused).
//   build/bench/plumvera_bench_long_outlines [--runs N] [SIDE...]   (default: 3 runs; 4000 8000
//   20000)
// Needs taskset and GNU time (/usr/bin/time).
#include "hostile_files.h"

#include "platform/image_memory.h"
#include "trace/signature_box.h"
#include "trace/trace.h"
#include "workspace/workbench.h"

#include "file_util.h"
#include "temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Measure
{
    double seconds = 0;
    long peak_kb = 0;
    int exit_code = -1;
};

// The command on two cores under GNU time, its output and errors dropped.
Measure measured(const fs::path& folder, const std::vector<std::string>& command)
{
    const std::string report = (folder / "time.txt").string();
    std::vector<std::string> words
        = { "/usr/bin/time", "-f", "%e %M", "-o", report, "taskset", "-c", "0,1" };
    words.insert(words.end(), command.begin(), command.end());
    std::vector<char*> arguments;
    for (auto& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    if (posix_spawnp(&child, arguments[0], &quiet, nullptr, arguments.data(), environ) != 0) {
        std::fprintf(stderr, "cannot run /usr/bin/time\n");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&quiet);
    int status = 0;
    waitpid(child, &status, 0);
    Measure measure;
    measure.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The figures are the last line: time writes one of its own before it for a failed command.
    if (FILE* file = std::fopen(report.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, file) != nullptr)
            std::sscanf(line, "%lf %ld", &measure.seconds, &measure.peak_kb);
        std::fclose(file);
    }
    return measure;
}

// The window's actions on a file, without widgets: 0 when both traces were made, 1 when one was
// refused or failed, 2 when the file did not open.
int window_actions(const char* file)
{
    plumvera::prepare_image_memory();
    plumvera::Workbench workbench;
    auto opened = workbench.read_photo(file);
    if (std::holds_alternative<plumvera::OpenFailure>(opened))
        return 2;
    workbench.take_photo(std::get<plumvera::OpenedPhoto>(std::move(opened)));
    int outcome = workbench.trace(std::nullopt) ? 1 : 0;
    try {
        const plumvera::CropBox box
            = plumvera::signature_box(plumvera::ink_levels_bitmap(workbench.working_image()));
        if (workbench.trace(box))
            outcome = 1;
    } catch (const plumvera::TooMuchInk&) {
        plumvera::give_back_spare_memory(plumvera::SpareMemory::all);
        outcome = 1;
    }
    return outcome;
}

struct Summary
{
    double median_seconds = 0;
    long largest_peak_kb = 0;
    int exit_code = 0;
};

Summary summary(const fs::path& folder, const std::vector<std::string>& command, int runs)
{
    std::vector<double> seconds;
    Summary found;
    for (int run = 0; run < runs; ++run) {
        const Measure measure = measured(folder, command);
        seconds.push_back(measure.seconds);
        found.largest_peak_kb = std::max(found.largest_peak_kb, measure.peak_kb);
        found.exit_code = measure.exit_code;
    }
    std::sort(seconds.begin(), seconds.end());
    const std::size_t n = seconds.size();
    found.median_seconds = n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
    return found;
}

std::string self_path()
{
    std::vector<char> path(4096);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return length > 0 ? std::string(path.data(), static_cast<std::size_t>(length)) : "";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--window") == 0)
        return window_actions(argv[2]);
    int runs = 3;
    std::vector<int> sides;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            sides.push_back(std::atoi(argv[i]));
    }
    if (sides.empty())
        sides = { 4000, 8000, 20000 };
    const std::string trace_exe = PLUMVERA_TRACE_EXE;
    const std::string self = self_path();
    // A folder of this run's own, so that two runs at once do not spoil each other's pages.
    const plumvera::testing::TempDir run_folder;
    const fs::path folder = run_folder.path();
    std::printf("%-28s %9s  %-22s %-22s %-22s\n", "page", "file", "plumvera-trace", "--crop auto",
        "window (trace + box)");
    std::fflush(stdout);
    for (const int side : sides) {
        plumvera::testing::for_each_long_outline_page(
            side, [&](plumvera::testing::LongOutlinePage page) {
                const fs::path file = folder / (page.name + ".png");
                const std::string bytes = plumvera::testing::one_bit_png(page.picture);
                plumvera::testing::write_text(file, bytes);
                const std::string out = (folder / "out.svg").string();
                const Summary plain = summary(folder, { trace_exe, file.string(), out }, runs);
                const Summary crop
                    = summary(folder, { trace_exe, "--crop", "auto", file.string(), out }, runs);
                const Summary window = summary(folder, { self, "--window", file.string() }, runs);
                const auto cell = [](const Summary& s) {
                    char text[64];
                    std::snprintf(text, sizeof text, "%5.2f s %5ld MB exit %d", s.median_seconds,
                        s.largest_peak_kb / 1024, s.exit_code);
                    return std::string(text);
                };
                std::printf("%-28s %6.1f KB  %-22s %-22s %-22s\n", page.name.c_str(),
                    static_cast<double>(bytes.size()) / 1000.0, cell(plain).c_str(),
                    cell(crop).c_str(), cell(window).c_str());
                std::fflush(stdout);
                fs::remove(file);
            });
    }
    return 0;
}
