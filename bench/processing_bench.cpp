// Speed of the image work on a 12-megapixel photo-like picture.
//   build/bench/plumvera_bench_processing --benchmark_repetitions=9
//   --benchmark_report_aggregates_only=true
#include "platform/image_memory.h"
#include "processing/tone_proposal.h"
#include "processing/trace.h"
#include "processing/working_image.h"

#include "reference_working_image.h"
#include "synthetic_images.h"

#include <benchmark/benchmark.h>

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

void trace_whole_photo(benchmark::State& state)
{
    const ToneOffsets offsets = propose_offsets(source().histogram);
    const cv::Mat working = working_image(source(), offsets.brightness, offsets.contrast);
    for (auto _ : state)
        benchmark::DoNotOptimize(trace(working));
}
BENCHMARK(trace_whole_photo)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// As the programs do, images live on large pages.
int main(int argc, char** argv)
{
    plumvera::use_large_pages_for_images();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
