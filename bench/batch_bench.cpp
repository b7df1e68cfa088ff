// The whole batch command on phone photos, as separate processes, next to two yardsticks: djpeg
// decoding the same photo to RGB, and Potrace on the ready bitmap of the same photo. Runs
// alternate so that all meet the same machine. Then pages of noise, and a folder of photos.
//   build/bench/plumvera_bench_batch [RUNS]
// Needs djpeg and potrace (Debian packages) on the PATH; they are yardsticks, not dependencies.
#include "files/image_file.h"
#include "platform/image_memory.h"
#include "platform/usable_cores.h"
#include "tone/tone_proposal.h"
#include "tone/working_image.h"
#include "trace/trace.h"

#include "child_runs.h"
#include "synthetic_images.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int WIDTH = 4000;
constexpr int HEIGHT = 3000;
constexpr int FOLDER_PHOTOS = 20;

struct Run
{
    double seconds = 0;
    bool succeeded = true;
};

// Whether a command must succeed, or may refuse its input (its message then goes nowhere).
enum class Outcome { must_succeed, may_refuse };

Run run(const std::vector<std::string>& command, Outcome outcome = Outcome::must_succeed)
{
    const auto ran = plumvera::bench::run_child(command, outcome == Outcome::may_refuse);
    const bool succeeded = ran.exit_code == 0;
    if (!succeeded && (outcome == Outcome::must_succeed || ran.exit_code < 0)) {
        std::fprintf(stderr, "%s failed\n", command.front().c_str());
        std::exit(1);
    }
    return { ran.seconds, succeeded };
}

// A command's peak memory, read by GNU time.
long peak_kilobytes(const fs::path& folder, const std::vector<std::string>& command,
    Outcome outcome = Outcome::must_succeed)
{
    const std::string peak_file = (folder / "peak.txt").string();
    run(plumvera::bench::under_gnu_time(peak_file, command), outcome);
    return plumvera::bench::peak_kilobytes_in(peak_file);
}

// Sorts its own copy, so the caller's list keeps its order. Needs at least one value. Fifteen
// values give the one at index 7; four give the mean of those at indexes 1 and 2.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void write_photo(const fs::path& file, const cv::Mat& rgb)
{
    cv::Mat bgr;
    // imwrite expects the blue channel first; without the swap, red and blue would trade places in
    // the JPEG.
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    cv::imwrite(
        file.string(), bgr, { cv::IMWRITE_JPEG_QUALITY, plumvera::testing::PHONE_JPEG_QUALITY });
}

} // namespace

int main(int argc, char** argv)
{
    plumvera::prepare_image_memory();
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    const fs::path trace_exe = PLUMVERA_TRACE_EXE;
    const fs::path folder = fs::temp_directory_path() / "plumvera-bench-batch";
    fs::remove_all(folder);
    fs::create_directories(folder / "photos");

    std::printf("making %d phone photos of %d x %d...\n", FOLDER_PHOTOS, WIDTH, HEIGHT);
    std::vector<std::string> photos;
    for (int i = 1; i <= FOLDER_PHOTOS; ++i) {
        const fs::path photo = folder / "photos" / ("firma" + std::to_string(i) + ".jpg");
        write_photo(photo, plumvera::testing::phone_photo(WIDTH, HEIGHT, static_cast<unsigned>(i)));
        photos.push_back(photo.string());
    }
    const std::string photo = photos.front();

    // Potrace's input: the bitmap this photo traces to, as Potrace reads it.
    const plumvera::ToneSource source
        = plumvera::tone_source_of_gray(plumvera::read_gray_image(photo));
    const plumvera::ToneOffsets offsets = plumvera::propose_offsets(source);
    const cv::Mat bitmap
        = plumvera::trace(plumvera::working_image(source, offsets.brightness, offsets.contrast))
              .bitmap;
    const std::string pbm = (folder / "bitmap.pbm").string();
    cv::imwrite(pbm, bitmap);

    // A sheet that leaves the desk in the frame: its dark corners are large shapes with long
    // outlines, traced with the signature.
    const std::string desk_photo = (folder / "desk.jpg").string();
    write_photo(desk_photo, plumvera::testing::desk_photo(WIDTH, HEIGHT, 1));

    std::vector<double> ours, djpeg, potrace, start_up, decode, ours_desk, djpeg_desk;
    const std::string svg = (folder / "out.svg").string();
    for (int i = 0; i < runs; ++i) {
        ours.push_back(run({ trace_exe.string(), photo, svg }).seconds);
        djpeg.push_back(run({ "djpeg", photo }).seconds); // its PPM goes to /dev/null
        ours_desk.push_back(run({ trace_exe.string(), desk_photo, svg }).seconds);
        djpeg_desk.push_back(run({ "djpeg", desk_photo }).seconds);
        potrace.push_back(
            run({ "potrace", "-s", pbm, "-o", (folder / "potrace.svg").string() }).seconds);
        start_up.push_back(run({ trace_exe.string(), "--version" }).seconds);
        const auto start = Clock::now();
        const cv::Mat gray = plumvera::read_gray_image(photo);
        decode.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    const double ours_median = median(ours);
    const double potrace_median = median(potrace);
    std::printf("one photo, medians of %d alternating runs:\n", runs);
    std::printf("  plumvera-trace PHOTO OUT.svg   %7.1f ms\n", 1000 * ours_median);
    std::printf("  djpeg PHOTO (to RGB)           %7.1f ms\n", 1000 * median(djpeg));
    std::printf("  ratio to djpeg                 %7.2f  (target at most 1.5)\n",
        ours_median / median(djpeg));
    std::printf("  potrace -s BITMAP.pbm          %7.1f ms\n", 1000 * potrace_median);
    std::printf("  ratio to potrace               %7.2f  (target at most 0.8)\n",
        ours_median / potrace_median);
    std::printf("  peak memory                    %7.1f MB  (target at most 50)\n",
        peak_kilobytes(folder, { trace_exe.string(), photo, svg }) / 1000.0);
    std::printf("  start-up (--version)           %7.1f ms, %4.1f %% of the run\n",
        1000 * median(start_up), 100 * median(start_up) / ours_median);
    std::printf("  decoding to gray (in process)  %7.1f ms, %4.1f %% of the run\n",
        1000 * median(decode), 100 * median(decode) / ours_median);
    std::printf("one photo with the desk in the frame:\n");
    std::printf("  plumvera-trace PHOTO OUT.svg   %7.1f ms\n", 1000 * median(ours_desk));
    std::printf("  djpeg PHOTO (to RGB)           %7.1f ms\n", 1000 * median(djpeg_desk));
    std::printf("  ratio to djpeg                 %7.2f  (target at most 1.5)\n",
        median(ours_desk) / median(djpeg_desk));

    // Pages of dense noise (a 64 x 64 tile of two levels, repeated), which no signature is:
    // refused, or traced, in well under the time and memory of the targets.
    std::printf("pages of dense noise, medians of 3:\n");
    for (const int side : { 4000, 8000 }) {
        const std::string noise = (folder / ("noise-" + std::to_string(side) + ".png")).string();
        cv::imwrite(noise, plumvera::testing::tiled_noise(side));
        const std::vector<std::string> command = { trace_exe.string(), noise, svg };
        std::vector<double> seconds;
        bool refused = false;
        for (int i = 0; i < 3; ++i) {
            const Run noise_run = run(command, Outcome::may_refuse);
            seconds.push_back(noise_run.seconds);
            refused = !noise_run.succeeded;
        }
        std::printf("  %d x %d: %s in %5.2f s, peak %6.1f MB  (target 2 s and 500 MB)\n", side,
            side, refused ? "refused" : "traced", median(seconds),
            peak_kilobytes(folder, command, Outcome::may_refuse) / 1000.0);
    }

    std::vector<std::string> folder_command
        = { trace_exe.string(), "-d", (folder / "out").string() };
    folder_command.insert(folder_command.end(), photos.begin(), photos.end());
    std::vector<double> folder_seconds;
    for (int i = 0; i < 3; ++i)
        folder_seconds.push_back(run(folder_command).seconds);
    const long peak_kb = peak_kilobytes(folder, folder_command);
    const auto single_start = Clock::now();
    for (const auto& each : photos)
        run({ trace_exe.string(), each, svg });
    const double single_seconds
        = std::chrono::duration<double>(Clock::now() - single_start).count();
    // As many as the command starts: one per processor this process (and so the command) may use.
    const long workers = std::min<long>(FOLDER_PHOTOS, plumvera::usable_cores());
    const double rgb_mb = WIDTH * HEIGHT * 3 / 1e6;
    std::printf("%d photos:\n", FOLDER_PHOTOS);
    std::printf("  -d, median of 3                %7.2f photos/s\n",
        FOLDER_PHOTOS / median(folder_seconds));
    std::printf(
        "  one run per photo              %7.2f photos/s\n", FOLDER_PHOTOS / single_seconds);
    std::printf("  -d peak memory                 %7.1f MB for %ld workers: %.1f RGB images each"
                " (target at most 5)\n",
        peak_kb / 1000.0, workers, peak_kb / 1000.0 / rgb_mb / workers);
    fs::remove_all(folder);
    return 0;
}
