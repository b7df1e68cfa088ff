// The batch command on each of the tests' hostile and costly files, as a process of its own: how
// long it takes to end (refused or traced, with its one line) and its peak memory, medians of
// RUNS, against the targets of 3 s and 500 MB. Run it under taskset -c 0,1 for two cores.
//   build/bench/plumvera_measure_hostile [RUNS] [NAME_PART]
#include "child_runs.h"
#include "file_util.h"
#include "hostile_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double TARGET_SECONDS = 3.0;
constexpr double TARGET_MEGABYTES = 500.0;

// Runs the command with its output and messages sent nowhere.
plumvera::bench::ChildRun run(const std::vector<std::string>& command)
{
    return plumvera::bench::run_child(command, true);
}

// The command's peak memory, as GNU time reads it in a small process of its own.
double peak_megabytes(const fs::path& folder, const std::vector<std::string>& command)
{
    const std::string peak_file = (folder / "peak.txt").string();
    run(plumvera::bench::under_gnu_time(peak_file, command));
    return plumvera::bench::peak_kilobytes_in(peak_file) / 1000.0;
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
            const plumvera::bench::ChildRun once = run(command);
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
