#include "pipeline/photo_pipeline.h"

#include "document/ink_raster.h"
#include "document/svg_document.h"
#include "files/document_target.h"
#include "files/image_file.h"
#include "files/ink_png.h"
#include "files/interruptions.h"
#include "files/path_text.h"
#include "files/safe_write.h"
#include "platform/image_memory.h"
#include "platform/worker_threads.h"

#include <opencv2/core/utils/logger.hpp>

#include <cctype>
#include <string_view>
#include <utility>

namespace plumvera {

namespace {

// Borrows the bytes without copying them, so the view is good only while the vector lives.
std::string_view as_text(const std::vector<std::uint8_t>& bytes)
{
    return { reinterpret_cast<const char*>(bytes.data()), bytes.size() };
}

} // namespace

void prepare_process_for_pictures()
{
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    prepare_image_memory();
    apply_image_limits_to_opencv();
    remove_unfinished_files_when_interrupted();
    // Last, so that the loops' threads have the interruptions blocked as every later thread has.
    start_worker_threads();
}

ToneSource read_photo(const std::filesystem::path& photo, Flattening flattening)
{
    // The colours are never shown nor traced: straight to gray, one buffer less.
    return tone_source_of_gray(read_gray_image(photo), flattening);
}

ToneSource decode_photo(std::span<const std::uint8_t> encoded, Flattening flattening)
{
    return tone_source_of_gray(decode_gray_image(encoded), flattening);
}

ToneOffsets tone_offsets(
    const ToneSource& source, std::optional<int> brightness, std::optional<int> contrast)
{
    const ToneOffsets proposed = propose_offsets(source);
    // An offset given as 0 still wins; only an absent one falls back to the proposal.
    return { brightness.value_or(proposed.brightness), contrast.value_or(proposed.contrast) };
}

std::string svg_file_for(const TraceResult& traced, const OutputSize& size)
{
    return with_platform_line_endings(svg_document(traced.polygons, traced.bitmap.size(), size));
}

std::string png_file_for(const TraceResult& traced, const OutputSize& size)
{
    const std::vector<std::uint8_t> png
        = encode_ink_png(ink_coverage(traced.polygons, traced.bitmap.size(), size));
    return std::string(as_text(png));
}

TraceFileKind trace_file_kind_of_name(const std::filesystem::path& file)
{
    std::string extension = path_text(file.extension());
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".png" ? TraceFileKind::png : TraceFileKind::svg;
}

std::string trace_file_for(const TraceResult& traced, const OutputSize& size, TraceFileKind kind)
{
    return kind == TraceFileKind::png ? png_file_for(traced, size) : svg_file_for(traced, size);
}

void refuse_trace_file_over_other_file(const std::filesystem::path& target, TraceFileKind kind)
{
    if (kind == TraceFileKind::png)
        refuse_ink_png_over_other_file(target);
    else
        refuse_document_over_other_file(target);
}

void write_save_job(const SaveJob& job)
{
    refuse_trace_file_over_other_file(job.document, job.kind);
    std::vector<StagedFile> staged;
    staged.reserve(job.gray_pictures.size() + 1);
    for (const auto& [file, picture] : job.gray_pictures)
        staged.emplace_back(file, as_text(encode_gray_png(picture)));
    staged.emplace_back(job.document, job.document_text);
    commit_together(staged);
}

} // namespace plumvera
