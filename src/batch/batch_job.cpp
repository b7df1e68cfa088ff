#include "batch/batch_job.h"

#include "files/image_file.h"
#include "files/safe_write.h"
#include "processing/output_size.h"
#include "processing/signature_box.h"
#include "processing/svg_document.h"
#include "processing/trace.h"
#include "processing/working_image.h"

#include <new>
#include <vector>

namespace plumvera {

namespace fs = std::filesystem;

namespace {

std::string_view as_text(const std::vector<std::uint8_t>& bytes)
{
    return { reinterpret_cast<const char*>(bytes.data()), bytes.size() };
}

std::string box_text(const CropBox& box)
{
    return std::to_string(box.x0) + "," + std::to_string(box.y0) + "," + std::to_string(box.x1)
        + "," + std::to_string(box.y1);
}

JobReport trace_and_write(
    const fs::path& input, const JobSettings& settings, const JobOutputs& outputs)
{
    ToneSource source;
    try {
        // The colour picture is not needed here: straight to gray, one buffer less.
        source = tone_source_of_gray(read_gray_image(input), settings.flattening);
    } catch (const ImageError& e) {
        // The input's name is already at the start of the batch command's line.
        throw JobError(e.reason());
    }

    JobReport report;
    const ToneOffsets proposed = propose_offsets(source);
    report.offsets.brightness = settings.brightness.value_or(proposed.brightness);
    report.offsets.contrast = settings.contrast.value_or(proposed.contrast);

    const cv::Mat working
        = working_image(source, report.offsets.brightness, report.offsets.contrast);
    source = {};
    if (settings.crop && !box_fits(*settings.crop, working.cols, working.rows))
        throw JobError("the crop box " + box_text(*settings.crop) + " does not fit the "
            + std::to_string(working.cols) + " x " + std::to_string(working.rows) + " image");
    std::optional<CropBox> crop = settings.crop;
    if (settings.crop_to_signature)
        crop = signature_box(traced_bitmap(working));
    const TraceResult traced = trace(working, crop);
    report.subpaths = traced.subpaths;
    report.size
        = settings.size.value_or(*proposed_output_size(traced.bitmap.cols, traced.bitmap.rows));

    // Every output is staged before any is put in place, so a failure leaves none of them.
    std::vector<StagedFile> staged;
    staged.reserve(3);
    if (outputs.working)
        staged.emplace_back(*outputs.working, as_text(encode_gray_png(working)));
    if (outputs.bitmap)
        staged.emplace_back(*outputs.bitmap, as_text(encode_gray_png(traced.bitmap)));
    staged.emplace_back(
        outputs.svg, svg_file_text(traced.document, report.size.width, report.size.height));
    commit_together(staged);
    return report;
}

} // namespace

JobReport run_job(const fs::path& input, const JobSettings& settings, const JobOutputs& outputs)
{
    try {
        return trace_and_write(input, settings, outputs);
    } catch (const JobError&) {
        throw;
    } catch (const Error& e) {
        throw JobError(e.what());
    } catch (const cv::Exception& e) {
        throw JobError(size_failure_message(std::current_exception())
                           .value_or(std::string("image processing failed: ") + e.err));
    } catch (const std::bad_alloc&) {
        throw JobError(*size_failure_message(std::current_exception()));
    }
}

std::string report_line(const JobReport& report)
{
    return "brightness=" + std::to_string(report.offsets.brightness) + " contrast="
        + std::to_string(report.offsets.contrast) + " width=" + std::to_string(report.size.width)
        + " height=" + std::to_string(report.size.height)
        + " subpaths=" + std::to_string(report.subpaths);
}

} // namespace plumvera
