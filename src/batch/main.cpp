// plumvera-trace: the window's road from photo to SVG, for many files at once.
#include "batch/arguments.h"
#include "batch/batch_job.h"
#include "batch/batch_options.h"

#include "files/image_file.h"
#include "files/path_text.h"
#include "files/safe_write.h"
#include "files/same_file.h"
#include "pipeline/photo_pipeline.h"
#include "platform/quiet_stderr.h"
#include "platform/usable_cores.h"
#include "platform/version.h"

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
constexpr int STANDARD_OUTPUT = 1;
constexpr int STANDARD_ERROR = 2;
constexpr char REPORT_LOST[] = "plumvera-trace: the report cannot be written to standard output";
constexpr char TRY_HELP[] = "Try 'plumvera-trace --help'.\n";

std::string failure_line(const std::filesystem::path& input, const std::string& reason)
{
    return terminal_text("plumvera-trace: " + path_text(input) + ": " + reason) + "\n";
}

std::string progress_bar(std::size_t done, std::size_t total)
{
    const auto filled = static_cast<int>(PROGRESS_WIDTH * done / std::max<std::size_t>(total, 1));
    return "\r[" + std::string(filled, '#') + std::string(PROGRESS_WIDTH - filled, ' ') + "] "
        + std::to_string(done) + "/" + std::to_string(total);
}

// Where the report lines go: standard output, unless an output is written there
// ("plumvera-trace photo.jpg /dev/stdout > out.svg" would end the document with a report line);
// then standard error, unless an output is written there too; then nowhere.
enum class ReportStream { standard_output, standard_error, none };

ReportStream report_stream(const std::vector<std::filesystem::path>& outputs)
{
    const auto written_to = [&outputs](int stream) {
        return std::any_of(outputs.begin(), outputs.end(),
            [stream](const auto& output) { return same_file_as_stream(output, stream); });
    };
    if (!written_to(STANDARD_OUTPUT))
        return ReportStream::standard_output;
    if (!written_to(STANDARD_ERROR))
        return ReportStream::standard_error;
    return ReportStream::none;
}

// One report line per traced input; a report that cannot be written (a full disk, a closed pipe)
// makes the run a failure.
class Reporter
{
public:
    Reporter(ReportStream stream, QuietStderr& stderr_out)
        : stream_(stream)
        , stderr_out_(stderr_out)
    { }

    bool report(const std::string& line)
    {
        switch (stream_) {
        case ReportStream::standard_output:
            std::cout << terminal_text(line) << std::endl;
            return static_cast<bool>(std::cout);
        case ReportStream::standard_error:
            stderr_out_.write(terminal_text(line) + "\n");
            return true;
        case ReportStream::none:
            return true;
        }
        return true;
    }

private:
    ReportStream stream_;
    QuietStderr& stderr_out_;
};

int trace_one(const BatchOptions& options, const JobSettings& settings, Reporter& reporter,
    QuietStderr& stderr_out)
{
    const JobOutputs outputs { options.output, options.bitmap_file, options.working_file };
    try {
        if (reporter.report(report_line(run_job(options.inputs.front(), settings, outputs))))
            return EXIT_SUCCESS;
        stderr_out.write(std::string(REPORT_LOST) + "\n");
    } catch (const std::exception& e) {
        stderr_out.write(failure_line(options.inputs.front(), e.what()));
    }
    return EXIT_INPUT_FAILED;
}

// On a terminal the progress bar stays on the last line: each result line, on standard output
// or on standard error, first clears it, and the bar is drawn again below the line.
class FolderProgress
{
public:
    FolderProgress(std::size_t total, Reporter& reporter, QuietStderr& stderr_out)
        : total_(total)
        , reporter_(reporter)
        , stderr_out_(stderr_out)
        , bar_(stderr_out.is_terminal())
    { }

    // One input finished, with its report line or its failure line; false when the report line
    // could not be written.
    bool finished(const std::string& report_line, const std::string& failure_line)
    {
        const std::lock_guard lock(mutex_);
        ++done_;
        if (bar_)
            stderr_out_.write(CLEAR_LINE);
        bool reported = true;
        if (!report_line.empty())
            reported = reporter_.report(report_line);
        if (!failure_line.empty())
            stderr_out_.write(failure_line);
        if (bar_)
            stderr_out_.write(progress_bar(done_, total_));
        return reported;
    }

    ~FolderProgress()
    {
        if (bar_)
            stderr_out_.write(CLEAR_LINE);
    }

private:
    static constexpr char CLEAR_LINE[] = "\r\033[K";
    std::size_t total_;
    std::size_t done_ = 0;
    Reporter& reporter_;
    QuietStderr& stderr_out_;
    bool bar_;
    std::mutex mutex_;
};

int trace_folder(const BatchOptions& options, const std::vector<std::filesystem::path>& outputs,
    const JobSettings& settings, Reporter& reporter, QuietStderr& stderr_out)
{
    try {
        make_folders(*options.output_folder);
    } catch (const WriteError& e) {
        stderr_out.write(
            failure_line(*options.output_folder, "cannot create the folder: " + e.why()));
        return EXIT_INPUT_FAILED;
    }

    const std::size_t total = options.inputs.size();
    std::atomic<std::size_t> next { 0 };
    std::atomic<bool> failed { false };
    std::atomic<bool> report_lost { false };
    std::atomic<std::size_t> begun { 0 };
    FolderProgress progress(total, reporter, stderr_out);

    // Once the report is lost (a closed pipe: "-d out *.jpg | head -1") no further input is
    // begun, as nothing could tell how it went; those begun are finished.
    auto worker = [&] {
        for (std::size_t i = next++; i < total && !report_lost; i = next++) {
            ++begun;
            const auto& input = options.inputs[i];
            std::string line;
            std::string failure;
            try {
                line = path_text(input) + ": "
                    + report_line(run_job(input, settings, { outputs[i], {}, {} }));
            } catch (const std::exception& e) {
                failure = failure_line(input, e.what());
            }
            if (!progress.finished(line, failure))
                report_lost = true;
            if (!failure.empty())
                failed = true;
        }
    };
    // Each worker holds one photo's images at a time, so the number of workers bounds the memory.
    const std::size_t cores = usable_cores();
    const std::size_t jobs = std::min<std::size_t>(
        options.jobs ? static_cast<std::size_t>(*options.jobs) : cores, total);
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < jobs; ++i)
        workers.emplace_back(worker);
    workers.clear();
    if (report_lost) {
        const std::size_t left = total - begun;
        stderr_out.write(std::string(REPORT_LOST)
            + (left == 0 ? std::string()
                         : ": " + std::to_string(left) + " of the inputs were not traced")
            + "\n");
    }
    return failed || report_lost ? EXIT_INPUT_FAILED : EXIT_SUCCESS;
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
        // The one line that says what is wrong, not buried under the whole help.
        std::cerr << "plumvera-trace: " << terminal_text(e.what()) << "\n" << TRY_HELP;
        return EXIT_USAGE;
    } catch (const OutputsClash& e) {
        std::cerr << "plumvera-trace: " << terminal_text(e.what()) << "\n";
        return EXIT_USAGE;
    }
    if (options.help) {
        std::cout << USAGE;
        return std::cout.flush() ? EXIT_SUCCESS : EXIT_INPUT_FAILED;
    }
    if (options.version) {
        std::cout << "plumvera-trace " << VERSION << "\n";
        return std::cout.flush() ? EXIT_SUCCESS : EXIT_INPUT_FAILED;
    }
    ReportStream stream = ReportStream::standard_output;
    try {
        const std::vector<std::filesystem::path> outputs = outputs_of(options, folder_targets);
        stream = report_stream(outputs);
        refuse_shared_outputs(outputs);
        refuse_outputs_on_inputs(options.inputs, outputs);
        // The documents only: --bitmap and --working name their pictures themselves.
        for (const auto& document :
            options.output_folder ? folder_targets : std::vector { options.output })
            refuse_trace_file_over_other_file(document, trace_file_kind_of_name(document));
    } catch (const Error& e) {
        // An output on an input, one file named for two outputs, or a document over a file
        // that is not one: refused before any work.
        std::cerr << "plumvera-trace: " << terminal_text(e.what()) << "\n";
        return EXIT_USAGE;
    }

    // Set up before any worker starts.
    prepare_process_for_pictures();
    QuietStderr stderr_out;
    Reporter reporter(stream, stderr_out);
    const JobSettings& settings = options.job;
    if (options.output_folder)
        return trace_folder(options, folder_targets, settings, reporter, stderr_out);
    return trace_one(options, settings, reporter, stderr_out);
}
