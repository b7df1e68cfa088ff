#include "workspace/workbench.h"

#include "core/error.h"
#include "document/ink_raster.h"
#include "files/path_text.h"
#include "files/same_file.h"
#include "pipeline/photo_pipeline.h"
#include "platform/image_memory.h"
#include "platform/quiet_stderr.h"

#include <new>
#include <utility>

namespace plumvera {

namespace fs = std::filesystem;

Workbench::Workbench(ImageWork work)
    : work_(std::move(work))
{ }

template <typename Read>
std::variant<OpenedPhoto, OpenFailure> Workbench::read_with(fs::path path, Read&& read) const
{
    OpenedPhoto opened { std::move(path), {}, {}, {} };
    try {
        {
            // The decoders' own warnings stay off standard error; the failure says what matters.
            const QuietStderr decoder_messages;
            opened.source = read();
        }
        opened.offsets = tone_offsets(opened.source);
        opened.working = work_.working_image(
            opened.source, opened.offsets.brightness, opened.offsets.contrast);
    } catch (const ImageError& error) {
        return OpenFailure { error.problem(), error.what() };
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        return OpenFailure { problem_of_failure(failure), failure_words(failure) };
    }
    return opened;
}

std::variant<OpenedPhoto, OpenFailure> Workbench::read_photo(const fs::path& path) const
{
    return read_with(path, [&path] { return plumvera::read_photo(path, Flattening::automatic); });
}

std::variant<OpenedPhoto, OpenFailure> Workbench::read_picture(
    std::span<const std::uint8_t> encoded) const
{
    return read_with({}, [encoded] { return decode_photo(encoded, Flattening::automatic); });
}

void Workbench::take_photo(OpenedPhoto opened)
{
    photo_path_ = std::move(opened.path);
    source_ = std::move(opened.source);
    ++photo_opening_;
    offsets_ = opened.offsets;
    working_ = std::move(opened.working);
    // The last trace, of another photo, is kept but no longer of what is shown: a save traces
    // this photo anew.
}

void Workbench::set_offsets(const ToneOffsets& offsets)
{
    if (!photo_is_open())
        return;
    working_ = work_.working_image(source_, offsets.brightness, offsets.contrast);
    offsets_ = offsets;
}

std::optional<TraceFailure> Workbench::trace(const std::optional<CropBox>& box)
{
    if (!photo_is_open())
        return std::nullopt;
    TraceResult traced;
    try {
        traced = work_.trace(working_, box);
    } catch (const TooMuchInk& e) {
        // The previous result, if any, is kept, but it is not of what is shown: a save traces
        // again. What the refused work took goes back to the system.
        give_back_spare_memory(SpareMemory::all);
        return TraceFailure { TraceProblem::too_much_ink, e.what() };
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        give_back_spare_memory(SpareMemory::all);
        return TraceFailure { ran_out_of_memory(failure) ? TraceProblem::no_memory
                                                         : TraceProblem::other,
            failure_words(failure) };
    }
    traced_ = std::move(traced);
    // The trace's lists are freed: the window keeps the memory its images need, not what the
    // outlines took.
    give_back_spare_memory(SpareMemory::heap);
    traced_inputs_ = { photo_opening_, offsets_, box };
    // Saving proposes this photo's name and folder, whatever is opened next; the folder a
    // document of another photo was saved in no longer.
    if (traced_photo_path_ != photo_path_)
        last_save_folder_.clear();
    traced_photo_path_ = photo_path_;
    return std::nullopt;
}

bool Workbench::trace_is_of(const std::optional<CropBox>& box) const
{
    return traced_ && traced_inputs_ == TraceInputs { photo_opening_, offsets_, box };
}

namespace {

// A failure to make or write a trace's file, as its kind.
SaveFailure save_failure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const WriteError& error) {
        return SaveFailure { SaveProblem::write, error.problem(), error.what(), error.why() };
    } catch (const InkPictureTooLarge& error) {
        return SaveFailure { SaveProblem::picture_too_large, WriteProblem::other, error.what() };
    } catch (...) {
        if (ran_out_of_memory(failure))
            return SaveFailure { SaveProblem::no_memory, WriteProblem::no_memory,
                failure_words(failure) };
        throw;
    }
}

} // namespace

std::optional<SaveFailure> Workbench::save(
    const fs::path& target, const OutputSize& size, TraceFileKind kind)
{
    if (!traced_)
        return std::nullopt;
    // A photo being worked on is never replaced by a document.
    for (const fs::path& photo : { photo_path_, traced_photo_path_ })
        if (!photo.empty() && same_file(target, photo))
            return SaveFailure { SaveProblem::is_the_photo, WriteProblem::other,
                path_text(target) + ": the signature's photo is not replaced" };
    try {
        write_save_job({ target, trace_file_for(*traced_, size, kind), {}, kind });
    } catch (...) {
        return save_failure(std::current_exception());
    }
    last_save_folder_ = target.parent_path();
    return std::nullopt;
}

std::variant<CopiedTrace, SaveFailure> Workbench::copy(const OutputSize& size) const
{
    if (!traced_)
        return CopiedTrace {};
    try {
        return CopiedTrace { svg_file_for(*traced_, size), png_file_for(*traced_, size) };
    } catch (...) {
        return save_failure(std::current_exception());
    }
}

fs::path Workbench::proposed_save_folder() const
{
    if (last_save_folder_.empty() && !traced_photo_path_.empty())
        return traced_photo_path_.parent_path();
    return last_save_folder_;
}

fs::path Workbench::proposed_save_name() const
{
    if (traced_photo_path_.empty())
        return {};
    fs::path name = traced_photo_path_.stem();
    name += ".svg";
    return name;
}

} // namespace plumvera
