// libFuzzer target: any bytes as an image file, then everything the window and the batch command
// do with it, on their own road: the gray reading (a JPEG's luma, the orientation turn,
// transparency laid on paper), the paper flattened where it needs it, the proposal, the working
// image, the trace, the composed document and its picture. A crash, a hang, a sanitizer report or a
// broken invariant is a finding.
#include "document/ink_raster.h"
#include "document/svg_document.h"
#include "files/image_file.h"
#include "pipeline/photo_pipeline.h"

#include <opencv2/core/utils/logger.hpp>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

using namespace plumvera;

namespace {

// The instrumented build smooths outlines some fifty times slower than the program: a picture the
// program smooths in half a second would outlast the run's time limit. Longer outlines than this
// are refused here as the program refuses longer ones than its own bound.
constexpr TraceBounds FUZZED_TRACE_BOUNDS { .most_smoothed_steps = 40'000 };

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// The bitmap is black and white, and its ink is what the polygons hold: none without them. Each
// polygon closes round some area (three corners at least), its corners within the traced area,
// and the trace within its bounds.
void check_trace(const TraceResult& traced, int width, int height)
{
    require(traced.bitmap.cols == width && traced.bitmap.rows == height);
    require(cv::countNonZero((traced.bitmap != 0) & (traced.bitmap != 255)) == 0);
    require(traced.polygons.empty() == (cv::countNonZero(traced.bitmap == 0) == 0));
    require(traced.polygons.size() <= static_cast<std::size_t>(MOST_TRACED_SHAPES));
    long long corners = 0;
    for (const std::vector<cv::Point>& polygon : traced.polygons) {
        require(polygon.size() >= 3);
        corners += static_cast<long long>(polygon.size());
        for (const cv::Point& corner : polygon)
            require(corner.x >= 0 && corner.y >= 0 && corner.x <= width && corner.y <= height);
    }
    require(corners <= MOST_TRACED_CORNERS);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    apply_image_limits_to_opencv();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    cv::Mat gray;
    try {
        gray = decode_gray_image(std::span<const std::uint8_t>(data, size));
    } catch (const ImageError&) {
        return 0;
    }
    require(gray.type() == CV_8UC1 && !gray.empty());

    // Flattened where the paper needs it, as every photo the programs open.
    ToneSource source = tone_source_of_gray(gray.clone(), Flattening::automatic);
    require(source.gray.size() == gray.size());
    const ToneOffsets proposal = tone_offsets(source);
    require(proposal.brightness >= -100 && proposal.brightness <= 100);
    require(proposal.contrast >= 0 && proposal.contrast <= 100);

    // Offsets from the input's last bytes, so the fuzzer also explores the tone steps.
    const int brightness = static_cast<int>(data[size - 1] % 201) - 100;
    const int contrast = static_cast<int>(data[size / 2] % 201) - 100;
    // The window's route, the source kept for the sliders, then plumvera-trace's, over the
    // source's own levels.
    const cv::Mat working = working_image(source, brightness, contrast);
    require(working.size() == gray.size() && working.type() == CV_8UC1);
    const cv::Mat proposed
        = working_image(std::move(source), proposal.brightness, proposal.contrast);
    require(proposed.size() == gray.size() && proposed.type() == CV_8UC1);

    // A picture no signature resembles is refused by the trace, as a damaged file is by the reader.
    TraceResult whole;
    try {
        whole = trace(proposed, std::nullopt, FUZZED_TRACE_BOUNDS);
    } catch (const TooMuchInk&) {
        return 0;
    }
    check_trace(whole, gray.cols, gray.rows);

    // A crop box inside the picture, from the input's first bytes.
    const int x0 = data[0] % gray.cols;
    const int y0 = data[size / 3] % gray.rows;
    const CropBox box { x0, y0, x0 + 1 + data[size / 4] % (gray.cols - x0),
        y0 + 1 + data[size / 5] % (gray.rows - y0) };
    try {
        check_trace(trace(working, box, FUZZED_TRACE_BOUNDS), box.width(), box.height());
    } catch (const TooMuchInk&) {
        return 0;
    }

    // The document, composed at a size from the input's bytes.
    const std::string file = svg_file_for(whole, { 1 + data[0], 1 + data[size - 1] });
    require(file.rfind("<svg width=\"", 0) == 0);
    require(file.find("viewBox=\"0 0 " + std::to_string(gray.cols) + " " + std::to_string(gray.rows)
                + "\"")
        != std::string::npos);
    require((file.find("<path d=\"M ") != std::string::npos) == !whole.polygons.empty());

    // The same trace drawn as its transparent picture, at that size.
    const cv::Mat coverage
        = ink_coverage(whole.polygons, whole.bitmap.size(), { 1 + data[0], 1 + data[size - 1] });
    require(coverage.cols == 1 + data[0] && coverage.rows == 1 + data[size - 1]);
    require(!whole.polygons.empty() || cv::countNonZero(coverage) == 0);
    return 0;
}
