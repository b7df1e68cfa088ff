// A slider change as the user feels it: the real window (offscreen) with a 4000 x 3000 photo open,
// from the slider's new value to the new picture painted on the canvas, and its parts.
//   build/bench/plumvera_bench_slider --benchmark_repetitions=9
//   --benchmark_report_aggregates_only=true
#include "app_probe.h"
#include "platform/image_memory.h"
#include "preview/display_image.h"
#include "synthetic_images.h"
#include "widgets/look.h"
#include "widgets/qt_image.h"

#include <QApplication>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <map>
#include <memory>

namespace {

// A shown window with a photo open: the smooth 12-megapixel picture, or a 48-megapixel phone
// photo as phones save in their high-resolution mode.
struct OpenWindow
{
    OpenWindow(int width, int height, bool phone)
    {
        const cv::Mat rgb = phone ? plumvera::testing::phone_photo(width, height, 11)
                                  : plumvera::testing::signature_photo(width, height, 11);
        cv::Mat bgr;
        cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
        file = std::filesystem::temp_directory_path()
            / ("plumvera-slider-bench-" + std::to_string(width) + (phone ? ".jpg" : ".png"));
        cv::imwrite(file.string(), bgr,
            { cv::IMWRITE_JPEG_QUALITY, plumvera::testing::PHONE_JPEG_QUALITY });
        app = std::make_unique<App>(FileDialogs {});
        app->show();
        QCoreApplication::processEvents();
        app->open_file(QString::fromStdString(file.string()));
        QCoreApplication::processEvents();
    }
    ~OpenWindow() { std::filesystem::remove(file); }

    std::filesystem::path file;
    std::unique_ptr<App> app;
};

// The windows opened so far, by megapixels. They are closed before the application object goes,
// as Qt asks of every widget: a window left to the exit handlers crashed there.
std::map<int, std::unique_ptr<OpenWindow>>& open_windows()
{
    static std::map<int, std::unique_ptr<OpenWindow>> windows;
    return windows;
}

OpenWindow& window(int megapixels = 12)
{
    std::unique_ptr<OpenWindow>& open = open_windows()[megapixels];
    if (!open)
        open = megapixels == 48 ? std::make_unique<OpenWindow>(8000, 6000, true)
                                : std::make_unique<OpenWindow>(4000, 3000, false);
    return *open;
}

// From a new slider value to the painted canvas; the argument is the photo's megapixels.
void slider_change_to_painted_canvas(benchmark::State& state)
{
    AppProbe probe { *window(static_cast<int>(state.range(0))).app };
    double position = 10.0;
    for (auto _ : state) {
        probe.move_slider(probe.brightness_slider(), position);
        probe.canvas()->repaint();
        position = position == 10.0 ? 11.0 : 10.0;
    }
}
BENCHMARK(slider_change_to_painted_canvas)
    ->Arg(12)
    ->Arg(48)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// From "Obrir Imatge" accepting a 12-megapixel phone photo to its first picture painted: decode,
// gray levels, proposal, working image, preview.
void open_phone_photo_to_first_paint(benchmark::State& state)
{
    static const std::filesystem::path photo = [] {
        const auto file = std::filesystem::temp_directory_path() / "plumvera-open-bench.jpg";
        cv::Mat bgr;
        cv::cvtColor(plumvera::testing::phone_photo(4000, 3000, 5), bgr, cv::COLOR_RGB2BGR);
        cv::imwrite(file.string(), bgr,
            { cv::IMWRITE_JPEG_QUALITY, plumvera::testing::PHONE_JPEG_QUALITY });
        return file;
    }();
    AppProbe probe { *window().app };
    for (auto _ : state) {
        window().app->open_file(QString::fromStdString(photo.string()));
        probe.canvas()->repaint();
    }
}
BENCHMARK(open_phone_photo_to_first_paint)->Unit(benchmark::kMillisecond)->UseRealTime();

void part_rebuild_working_image(benchmark::State& state)
{
    AppProbe probe { *window().app };
    const plumvera::ToneSource& source = probe.tone_source();
    for (auto _ : state)
        benchmark::DoNotOptimize(plumvera::working_image(source, 10, 0));
}
BENCHMARK(part_rebuild_working_image)->Unit(benchmark::kMillisecond)->UseRealTime();

void part_scale_for_the_canvas(benchmark::State& state)
{
    AppProbe probe { *window().app };
    const plumvera::Size size = probe.picture_size();
    for (auto _ : state)
        benchmark::DoNotOptimize(to_qimage(
            plumvera::resize_for_display(probe.working_image(), { size.width, size.height })));
}
BENCHMARK(part_scale_for_the_canvas)->Unit(benchmark::kMillisecond)->UseRealTime();

void part_paint_the_canvas(benchmark::State& state)
{
    AppProbe probe { *window().app };
    for (auto _ : state)
        probe.canvas()->repaint();
}
BENCHMARK(part_paint_the_canvas)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    plumvera::prepare_image_memory();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    apply_light_appearance();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    open_windows().clear();
    return 0;
}
