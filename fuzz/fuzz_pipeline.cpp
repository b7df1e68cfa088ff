// libFuzzer target: any bytes as an image file, then everything the window and the batch command
// do with it. A crash, a hang, a sanitizer report or a broken invariant is a finding.
#include "files/image_file.h"
#include "processing/svg_document.h"
#include "processing/tone_proposal.h"
#include "processing/trace.h"
#include "processing/working_image.h"

#include <opencv2/core/utils/logger.hpp>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

using namespace plumvera;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void check_trace(const TraceResult& traced, int width, int height)
{
    require(traced.bitmap.cols == width && traced.bitmap.rows == height);
    require(cv::countNonZero((traced.bitmap != 0) & (traced.bitmap != 255)) == 0);
    const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 "
        + std::to_string(width) + " " + std::to_string(height) + "\">\n";
    require(traced.document.rfind(head, 0) == 0);
    require(traced.document.size() >= 6
        && traced.document.compare(traced.document.size() - 6, 6, "</svg>") == 0);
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
    cv::Mat rgb;
    try {
        rgb = decode_rgb_image(std::span<const std::uint8_t>(data, size));
    } catch (const ImageError&) {
        return 0;
    }
    require(rgb.type() == CV_8UC3 && !rgb.empty());

    const ToneSource source = make_tone_source(rgb);
    const ToneOffsets proposal = propose_offsets(source);
    require(proposal.brightness >= -100 && proposal.brightness <= 100);
    require(proposal.contrast >= 0 && proposal.contrast <= 100);

    // Offsets from the input's last bytes, so the fuzzer also explores the tone steps.
    const int brightness = static_cast<int>(data[size - 1] % 201) - 100;
    const int contrast = static_cast<int>(data[size / 2] % 201) - 100;
    const cv::Mat proposed = working_image(source, proposal.brightness, proposal.contrast);
    const cv::Mat working = working_image(source, brightness, contrast);
    require(working.size() == rgb.size() && working.type() == CV_8UC1);

    // A picture no signature resembles is refused by the trace, as a damaged file is by the reader.
    TraceResult whole;
    try {
        whole = trace(proposed);
    } catch (const TooMuchInk&) {
        return 0;
    }
    check_trace(whole, rgb.cols, rgb.rows);

    // A crop box inside the picture, from the input's first bytes.
    const int x0 = data[0] % rgb.cols;
    const int y0 = data[size / 3] % rgb.rows;
    const CropBox box { x0, y0, x0 + 1 + data[size / 4] % (rgb.cols - x0),
        y0 + 1 + data[size / 5] % (rgb.rows - y0) };
    try {
        check_trace(trace(working, box), box.width(), box.height());
    } catch (const TooMuchInk&) {
        return 0;
    }

    const std::string sized = sized_document(whole.document, 1 + data[0], 1 + data[size - 1]);
    require(sized.rfind("<svg width=\"", 0) == 0);
    return 0;
}
