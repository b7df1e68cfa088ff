// Speed of the image work on a 12-megapixel photo-like picture.
//   build/bench/plumvera_bench_processing --benchmark_repetitions=9
//   --benchmark_report_aggregates_only=true
#include "document/output_size.h"
#include "document/svg_document.h"
#include "platform/image_memory.h"
#include "tone/paper_light.h"
#include "tone/tone_proposal.h"
#include "tone/working_image.h"
#include "trace/trace.h"

#include "reference_working_image.h"
#include "rgb_road.h"
#include "synthetic_images.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <string>
#include <vector>

using namespace plumvera;

namespace {

constexpr int WIDTH = 4000;
constexpr int HEIGHT = 3000;

const cv::Mat& photo()
{
    static const cv::Mat image = plumvera::testing::signature_photo(WIDTH, HEIGHT, 11);
    return image;
}

const ToneSource& source()
{
    static const ToneSource cached = make_tone_source(photo());
    return cached;
}

// A slider change: the working image from the gray picture kept since Open.
void rebuild_working_image(benchmark::State& state)
{
    int brightness = -20;
    for (auto _ : state) {
        benchmark::DoNotOptimize(working_image(source(), brightness, 35));
        brightness = brightness == -20 ? -19 : -20;
    }
}
BENCHMARK(rebuild_working_image)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain route, one whole-image step after another, for comparison.
void rebuild_working_image_step_by_step(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(plumvera::testing::reference_working_image(photo(), -20, 35));
}
BENCHMARK(rebuild_working_image_step_by_step)->Unit(benchmark::kMillisecond)->UseRealTime();

// What Open adds before the first rebuild: gray conversion and histogram, then the proposal.
void open_gray_and_histogram(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(make_tone_source(photo()));
}
BENCHMARK(open_gray_and_histogram)->Unit(benchmark::kMillisecond)->UseRealTime();

void proposed_offsets_from_rgb(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(propose_offsets(photo()));
}
BENCHMARK(proposed_offsets_from_rgb)->Unit(benchmark::kMillisecond)->UseRealTime();

// A picture as the user's phone saves it (JPEG, 4:2:0), read back in gray.
cv::Mat gray_through_jpeg(const cv::Mat& rgb)
{
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    std::vector<std::uint8_t> jpeg;
    cv::imencode(
        ".jpg", bgr, jpeg, { cv::IMWRITE_JPEG_QUALITY, plumvera::testing::PHONE_JPEG_QUALITY });
    cv::Mat decoded;
    cv::cvtColor(cv::imdecode(jpeg, cv::IMREAD_COLOR), decoded, cv::COLOR_BGR2GRAY);
    return decoded;
}

// A 12-megapixel phone photo (noise, a slight blur, the desk around the page), in gray.
const cv::Mat& phone_gray()
{
    static const cv::Mat gray
        = gray_through_jpeg(plumvera::testing::phone_photo(WIDTH, HEIGHT, 11));
    return gray;
}

// What Open adds for the paper's light: the estimate and the decision, which every photo costs,
// and the flattening, which unevenly lit ones do.
void paper_light_decision(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(is_unevenly_lit(estimate_paper_light(phone_gray())));
}
BENCHMARK(paper_light_decision)->Unit(benchmark::kMillisecond)->UseRealTime();

void paper_light_decision_and_flattening(benchmark::State& state)
{
    for (auto _ : state) {
        // Open flattens the levels it has just decoded, in their own buffer.
        state.PauseTiming();
        cv::Mat gray = phone_gray().clone();
        state.ResumeTiming();
        const PaperLight light = estimate_paper_light(gray);
        benchmark::DoNotOptimize(is_unevenly_lit(light));
        benchmark::DoNotOptimize(flatten_paper_in_place(gray, light));
    }
}
BENCHMARK(paper_light_decision_and_flattening)->Unit(benchmark::kMillisecond)->UseRealTime();

void trace_whole_photo(benchmark::State& state)
{
    const ToneOffsets offsets = propose_offsets(source());
    const cv::Mat working = working_image(source(), offsets.brightness, offsets.contrast);
    for (auto _ : state)
        benchmark::DoNotOptimize(trace(working));
}
BENCHMARK(trace_whole_photo)->Unit(benchmark::kMillisecond)->UseRealTime();

// The phone photo's working image at the proposed offsets, as the batch command traces it.
const cv::Mat& phone_working_image()
{
    static const cv::Mat working = [] {
        const ToneSource phone = tone_source_of_gray(phone_gray());
        const ToneOffsets offsets = propose_offsets(phone);
        return working_image(phone, offsets.brightness, offsets.contrast);
    }();
    return working;
}

// The same on the phone's JPEG, whose grain and blur give the outlines more to follow.
void trace_whole_phone_photo(benchmark::State& state)
{
    const cv::Mat& working = phone_working_image();
    for (auto _ : state)
        benchmark::DoNotOptimize(trace(working));
}
BENCHMARK(trace_whole_phone_photo)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string phone_photo_document(const TraceResult& traced)
{
    const cv::Size area = traced.bitmap.size();
    return svg_document(traced.polygons, area, *proposed_output_size(area.width, area.height));
}

// A save of the phone photo: its trace and the document written of it.
void trace_and_write_phone_photo(benchmark::State& state)
{
    const cv::Mat& working = phone_working_image();
    for (auto _ : state)
        benchmark::DoNotOptimize(phone_photo_document(trace(working)));
}
BENCHMARK(trace_and_write_phone_photo)->Unit(benchmark::kMillisecond)->UseRealTime();

// The document alone, of a trace made once: what writing the path's text costs.
void write_phone_photo_document(benchmark::State& state)
{
    const TraceResult traced = trace(phone_working_image());
    for (auto _ : state)
        benchmark::DoNotOptimize(phone_photo_document(traced));
    state.counters["polygons"] = static_cast<double>(traced.polygons.size());
    state.counters["bytes"] = static_cast<double>(phone_photo_document(traced).size());
}
BENCHMARK(write_phone_photo_document)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A sheet that leaves the desk in the frame, its paper flattened as Open does: the dark corners
// are large shapes with long outlines, and their edges a scatter of specks.
void trace_desk_photo(benchmark::State& state)
{
    static const ToneSource desk
        = tone_source_of_gray(gray_through_jpeg(plumvera::testing::desk_photo(WIDTH, HEIGHT, 1)));
    const ToneOffsets offsets = propose_offsets(desk);
    const cv::Mat working = working_image(desk, offsets.brightness, offsets.contrast);
    for (auto _ : state)
        benchmark::DoNotOptimize(trace(working));
}
BENCHMARK(trace_desk_photo)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// As the programs do, images live on large pages.
int main(int argc, char** argv)
{
    plumvera::prepare_image_memory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
