// plumvera-trace: the window's road from photo to SVG, for many files at once.
#include "batch/arguments.h"
#include "batch/batch_job.h"
#include "batch/batch_options.h"

#include "files/path_text.h"
#include "platform/image_memory.h"
#include "platform/quiet_stderr.h"
#include "platform/version.h"

#include <opencv2/core/utils/logger.hpp>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

using namespace plumvera;

namespace {

constexpr int EXIT_INPUT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int PROGRESS_WIDTH = 30;

std::string failure_line(const std::filesystem::path& input, const std::string& reason)
{
    return "plumvera-trace: " + path_text(input) + ": " + reason + "\n";
}

std::string progress_bar(std::size_t done, std::size_t total)
{
    const auto filled = static_cast<int>(PROGRESS_WIDTH * done / std::max<std::size_t>(total, 1));
    return "\r[" + std::string(filled, '#') + std::string(PROGRESS_WIDTH - filled, ' ') + "] "
        + std::to_string(done) + "/" + std::to_string(total);
}

int trace_one(const BatchOptions& options, const JobSettings& settings, QuietStderr& stderr_out)
{
    const JobOutputs outputs { options.output, options.bitmap_file, options.working_file };
    try {
        std::cout << report_line(run_job(options.inputs.front(), settings, outputs)) << std::endl;
        return EXIT_SUCCESS;
    } catch (const std::exception& e) {
        stderr_out.write(failure_line(options.inputs.front(), e.what()));
        return EXIT_INPUT_FAILED;
    }
}

int trace_folder(const BatchOptions& options, const std::vector<std::filesystem::path>& outputs,
    const JobSettings& settings, QuietStderr& stderr_out)
{
    std::error_code error;
    std::filesystem::create_directories(*options.output_folder, error);
    if (error) {
        stderr_out.write(
            failure_line(*options.output_folder, "cannot create the folder: " + error.message()));
        return EXIT_INPUT_FAILED;
    }

    const std::size_t total = options.inputs.size();
    std::atomic<std::size_t> next { 0 };
    std::atomic<std::size_t> done { 0 };
    std::atomic<bool> failed { false };
    std::mutex stdout_mutex;
    const bool show_progress = stderr_out.is_terminal();

    auto worker = [&] {
        for (std::size_t i = next++; i < total; i = next++) {
            const auto& input = options.inputs[i];
            try {
                const std::string line = path_text(input) + ": "
                    + report_line(run_job(input, settings, { outputs[i], {}, {} }));
                const std::lock_guard lock(stdout_mutex);
                std::cout << line << std::endl;
            } catch (const std::exception& e) {
                failed = true;
                stderr_out.write((show_progress ? "\r\033[K" : "") + failure_line(input, e.what()));
            }
            const std::size_t finished = ++done;
            if (show_progress)
                stderr_out.write(progress_bar(finished, total));
        }
    };
    // Each worker holds one photo's images at a time, so the number of workers bounds the memory.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t jobs = std::min<std::size_t>(
        options.jobs ? static_cast<std::size_t>(*options.jobs) : cores, total);
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < jobs; ++i)
        workers.emplace_back(worker);
    workers.clear();
    if (show_progress)
        stderr_out.write("\r\033[K");
    return failed ? EXIT_INPUT_FAILED : EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv)
{
    BatchOptions options;
    std::vector<std::filesystem::path> folder_targets;
    try {
        options = parse_batch_options(utf8_arguments(argc, argv));
        if (options.output_folder && !options.help && !options.version)
            folder_targets = folder_outputs(options);
    } catch (const UsageError& e) {
        std::cerr << "plumvera-trace: " << e.what() << "\n" << USAGE;
        return EXIT_USAGE;
    }
    if (options.help) {
        std::cout << USAGE;
        return EXIT_SUCCESS;
    }
    if (options.version) {
        std::cout << "plumvera-trace " << VERSION << "\n";
        return EXIT_SUCCESS;
    }

    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    use_large_pages_for_images();
    QuietStderr stderr_out;
    const JobSettings settings { options.brightness, options.contrast, options.crop, options.size };
    if (options.output_folder)
        return trace_folder(options, folder_targets, settings, stderr_out);
    return trace_one(options, settings, stderr_out);
}
