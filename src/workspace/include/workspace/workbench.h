#pragma once

// The record of the photo being worked on and the things done to it (open, from a file or from
// the clipboard's picture, a slider's move, vectorize, save, copy), without any widget: each
// action says what it came to, and the window shows it.

#include "core/geometry.h"
#include "document/output_size.h"
#include "files/image_file.h"
#include "files/safe_write.h"
#include "pipeline/photo_pipeline.h"
#include "tone/tone_proposal.h"
#include "tone/working_image.h"
#include "trace/trace.h"
#include "workspace/image_work.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace plumvera {

// Why an action failed, as a kind the window words, and the detail for its diagnostic line.
struct OpenFailure
{
    ImageProblem problem;
    std::string detail;
};

enum class TraceProblem { too_much_ink, no_memory, other };
struct TraceFailure
{
    TraceProblem problem;
    std::string detail;
};

enum class SaveProblem { is_the_photo, no_memory, picture_too_large, write };
struct SaveFailure
{
    SaveProblem problem;
    WriteProblem write_problem = WriteProblem::other; // for SaveProblem::write
    std::string detail;
    std::string system_says = {}; // the system's own words, for a cause without a kind
};

// The last trace as a copy puts it on the clipboard: its SVG file and its PNG file.
struct CopiedTrace
{
    std::string svg_file;
    std::string png_file;
};

// A photo read and its working image built at the proposed offsets, not yet in the record.
struct OpenedPhoto
{
    std::filesystem::path path; // empty for a picture that is no file (the clipboard's)
    ToneSource source;
    ToneOffsets offsets;
    cv::Mat working;
};

class Workbench
{
public:
    explicit Workbench(ImageWork work = library_image_work());

    // Open, in two steps, so that what else the window makes of the photo can fail in between
    // and leave the record as it was: the photo read, without touching the record...
    std::variant<OpenedPhoto, OpenFailure> read_photo(const std::filesystem::path& path) const;
    // The same for a picture's encoded bytes that are no file (the clipboard's picture), read
    // with the limits and checks of a file's content.
    std::variant<OpenedPhoto, OpenFailure> read_picture(
        std::span<const std::uint8_t> encoded) const;
    // ...then held; the last trace, of another photo, no longer shows it (trace_is_of).
    void take_photo(OpenedPhoto opened);

    // A slider's move: the working image rebuilt at the offsets. Throws what building throws,
    // and then leaves the record as it was.
    void set_offsets(const ToneOffsets& offsets);

    // Vectorize: traces the working image, or the box of it; the record keeps the new trace, or
    // its last one when this fails.
    std::optional<TraceFailure> trace(const std::optional<CropBox>& box);
    // True when the last trace is of what the window shows: this photo, at these offsets, in
    // this box.
    bool trace_is_of(const std::optional<CropBox>& box) const;

    // Save: the last trace, as its SVG file or its PNG of the given size. A photo worked on is
    // never replaced, nor any file the trace's file may not replace
    // (refuse_trace_file_over_other_file).
    std::optional<SaveFailure> save(const std::filesystem::path& target, const OutputSize& size,
        TraceFileKind kind = TraceFileKind::svg);
    // Copy: the last trace's files of the given size, for the clipboard; empty ones before the
    // first trace.
    std::variant<CopiedTrace, SaveFailure> copy(const OutputSize& size) const;
    // Where the save dialog starts: the traced photo's folder, or where its document was last
    // saved; and its name with ".svg".
    std::filesystem::path proposed_save_folder() const;
    std::filesystem::path proposed_save_name() const;

    // The record. Until a photo is open, everything is empty.
    bool photo_is_open() const { return !source_.gray.empty(); }
    const std::filesystem::path& photo_path() const { return photo_path_; }
    // The opened photo's gray levels (its paper flattened where it needed it), kept for every
    // rebuild; the colours are never shown, so never kept.
    const ToneSource& tone_source() const { return source_; }
    const ToneOffsets& offsets() const { return offsets_; }
    const cv::Mat& working_image() const { return working_; }
    // The last trace; none until the first.
    const std::optional<TraceResult>& traced() const { return traced_; }

private:
    // What a trace was made of: the photo (counted by its opening), the offsets of its working
    // image and the box.
    struct TraceInputs
    {
        int photo_opening = 0;
        ToneOffsets offsets;
        std::optional<CropBox> box;
        bool operator==(const TraceInputs&) const = default;
    };

    // The picture read by read (a ToneSource), then its offsets proposed and its working image
    // built; a failure as its kind.
    template <typename Read>
    std::variant<OpenedPhoto, OpenFailure> read_with(std::filesystem::path path, Read&& read) const;

    ImageWork work_;
    std::filesystem::path photo_path_;
    int photo_opening_ = 0; // counts the photos opened, so a reopened photo is a new one
    ToneSource source_;
    ToneOffsets offsets_; // the offsets working_ was built at
    cv::Mat working_;
    std::optional<TraceResult> traced_;
    TraceInputs traced_inputs_;
    std::filesystem::path traced_photo_path_;
    std::filesystem::path last_save_folder_;
};

} // namespace plumvera
