#pragma once

// The road from a photo to its SVG, one function per step, taken by the window and by
// plumvera-trace alike: read the photo's gray levels, choose the tone offsets, build the working
// image, trace it, and write the document (with the pictures asked for beside it).

#include "core/geometry.h"
#include "document/output_size.h"
#include "tone/tone_proposal.h"
#include "tone/working_image.h"
#include "trace/trace.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plumvera {

// What both programs set up before their first picture: OpenCV's own messages silenced (each
// program reports its failures itself), pictures in large pages where the system has them and
// freed memory kept for reuse, the image limits given to OpenCV's codecs, and the files being
// written removed if the process is interrupted, and the threads of the image work's parallel
// loops started while the memory for them is surely there.
void prepare_process_for_pictures();

// The photo's gray levels, its paper flattened when it needs it (or as asked). Throws ImageError.
ToneSource read_photo(const std::filesystem::path& photo, Flattening flattening);

// The same from a picture's encoded bytes (a picture taken from the clipboard), with the limits and
// checks a file's content meets. Throws ImageError.
ToneSource decode_photo(std::span<const std::uint8_t> encoded, Flattening flattening);

// The offsets the photo is traced at: the proposed ones, each replaced by the one given.
ToneOffsets tone_offsets(const ToneSource& source, std::optional<int> brightness = std::nullopt,
    std::optional<int> contrast = std::nullopt);

// The text of the SVG file for a trace, at the output size: the document composed once, here.
std::string svg_file_for(const TraceResult& traced, const OutputSize& size);

// The transparent PNG of a trace at the output size: the SVG file's path drawn as a viewer draws
// it (ink_raster.h), black ink on transparent paper, at 96 pixels per inch. Throws
// InkPictureTooLarge beyond its pixel limit, Error.
std::string png_file_for(const TraceResult& traced, const OutputSize& size);

// What a trace is saved as: its SVG document, or the transparent PNG of it.
enum class TraceFileKind { svg, png };

// The kind a file's name asks for: the PNG for a name ending in ".png" (in any letter case), the
// document for every other name.
TraceFileKind trace_file_kind_of_name(const std::filesystem::path& file);

// The file of that kind for the trace at the output size.
std::string trace_file_for(const TraceResult& traced, const OutputSize& size, TraceFileKind kind);

// A trace's file never replaces a file the user may still need: an SVG document only an empty
// file or a document (document_target.h), the PNG only an empty file or a PNG this program wrote
// (ink_png.h). Throws WriteError naming the file.
void refuse_trace_file_over_other_file(const std::filesystem::path& target, TraceFileKind kind);

// What a save writes: the trace's file (its document or its PNG), and the gray pictures asked for
// beside it.
struct SaveJob
{
    std::filesystem::path document;
    std::string document_text;
    std::vector<std::pair<std::filesystem::path, cv::Mat>> gray_pictures; // written as 8-bit PNG
    TraceFileKind kind = TraceFileKind::svg; // what document_text holds
};

// Writes every file of the job or none: each is staged first, and the trace's file never
// replaces a file it may not (refuse_trace_file_over_other_file). Throws WriteError.
void write_save_job(const SaveJob& job);

} // namespace plumvera
