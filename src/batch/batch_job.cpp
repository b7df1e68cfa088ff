#include "batch/batch_job.h"

#include "document/output_size.h"
#include "files/image_file.h"
#include "pipeline/photo_pipeline.h"
#include "tone/tone_proposal.h"
#include "trace/signature_box.h"
#include "trace/trace.h"

#include <new>
#include <utility>

namespace plumvera {

namespace fs = std::filesystem;

namespace {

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
        source = read_photo(input, settings.flattening);
    } catch (const ImageError& e) {
        // The input's name is already at the start of the batch command's line.
        throw JobError(e.reason());
    }

    JobReport report;
    report.offsets = tone_offsets(source, settings.brightness, settings.contrast);
    cv::Mat working;
    std::optional<CropBox> crop = settings.crop;
    if (settings.crop_to_signature) {
        // The box found, the offsets are proposed again from it, as the window's double-click
        // does: those not given take the box's.
        working = working_image(source, report.offsets.brightness, report.offsets.contrast);
        crop = signature_box(ink_levels_bitmap(working));
        // Offsets both given are kept whatever the box proposes.
        const bool both_given = settings.brightness && settings.contrast;
        const ToneOffsets for_box
            = both_given ? report.offsets : propose_offsets_for_box(source, *crop);
        const ToneOffsets chosen { settings.brightness.value_or(for_box.brightness),
            settings.contrast.value_or(for_box.contrast) };
        if (chosen != report.offsets) {
            report.offsets = chosen;
            working = cv::Mat();
            working = working_image(std::move(source), chosen.brightness, chosen.contrast);
        }
    } else {
        working
            = working_image(std::move(source), report.offsets.brightness, report.offsets.contrast);
    }
    if (settings.crop && !box_fits(*settings.crop, working.cols, working.rows))
        throw JobError("the crop box " + box_text(*settings.crop) + " does not fit the "
            + std::to_string(working.cols) + " x " + std::to_string(working.rows) + " image");
    const TraceResult traced = trace(working, crop);
    report.subpaths = static_cast<int>(traced.polygons.size());
    report.size
        = settings.size.value_or(*proposed_output_size(traced.bitmap.cols, traced.bitmap.rows));

    // The output's name says what it holds: a picture for ".png", the document otherwise.
    const TraceFileKind kind = trace_file_kind_of_name(outputs.document);
    SaveJob job { outputs.document, trace_file_for(traced, report.size, kind), {}, kind };
    if (outputs.working)
        job.gray_pictures.emplace_back(*outputs.working, working);
    if (outputs.bitmap)
        job.gray_pictures.emplace_back(*outputs.bitmap, traced.bitmap);
    write_save_job(job);
    return report;
}

} // namespace

JobReport run_job(const fs::path& input, const JobSettings& settings, const JobOutputs& outputs)
{
    try {
        return trace_and_write(input, settings, outputs);
    } catch (const JobError&) {
        // JobError is itself an Error, so its handler comes first and passes it on unchanged.
        throw;
    } catch (const Error& e) {
        throw JobError(e.what());
    } catch (const cv::Exception& e) {
        // OpenCV can report a failed allocation as its own exception, so memory trouble is told
        // apart here from other image errors.
        throw JobError(ran_out_of_memory(std::current_exception())
                ? std::string(NOT_ENOUGH_MEMORY)
                : std::string("image processing failed: ") + e.err);
    } catch (const std::bad_alloc&) {
        throw JobError(NOT_ENOUGH_MEMORY);
    }
}

std::string report_line(const JobReport& report)
{
    return "brightness=" + std::to_string(report.offsets.brightness) + " contrast="
        + std::to_string(report.offsets.contrast) + " width=" + std::to_string(report.size.width)
        + " height=" + std::to_string(report.size.height) + " subpaths="
        + std::to_string(report.subpaths) + (report.subpaths == 0 ? " (no ink traced)" : "");
}

} // namespace plumvera
