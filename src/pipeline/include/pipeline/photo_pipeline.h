#pragma once

// The road from a photo to its SVG, one function per step, taken by the window and by
// plumvera-trace alike: read the photo's gray levels, choose the tone offsets, build the working
// image, trace it, and write the document (with the pictures asked for beside it).

#include "processing/geometry.h"
#include "processing/output_size.h"
#include "processing/tone_proposal.h"
#include "processing/trace.h"
#include "processing/working_image.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plumvera {

// What both programs set up before their first picture: OpenCV's own messages silenced (each
// program reports its failures itself), pictures in large pages where the system has them and
// freed memory kept for reuse, the image limits given to OpenCV's codecs, and the files being
// written removed if the process is interrupted.
void prepare_process_for_pictures();

// The photo's gray levels, its paper flattened when it needs it (or as asked). Throws ImageError.
ToneSource read_photo(const std::filesystem::path& photo, Flattening flattening);

// The offsets the photo is traced at: the proposed ones, each replaced by the one given.
ToneOffsets tone_offsets(const ToneSource& source, std::optional<int> brightness = std::nullopt,
    std::optional<int> contrast = std::nullopt);

// The working image at those offsets, written over the source's gray levels, which are done with.
cv::Mat build_working_image(ToneSource&& source, const ToneOffsets& offsets);

// The text of the SVG file for a trace, at the output size: the document composed once, here.
std::string svg_file_for(const TraceResult& traced, const OutputSize& size);

// What a save writes: the document, and the gray pictures asked for beside it.
struct SaveJob
{
    std::filesystem::path document;
    std::string document_text;
    std::vector<std::pair<std::filesystem::path, cv::Mat>> gray_pictures; // written as 8-bit PNG
};

// Writes every file of the job or none: each is staged first, and a document never replaces a
// file that is not one. Throws WriteError.
void write_save_job(const SaveJob& job);

} // namespace plumvera
