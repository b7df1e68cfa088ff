#pragma once

#include "core/error.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plumvera {

namespace write_system {
struct Target;
class Folder;
} // namespace write_system

// Why a file could not be written, for telling the user in their own words.
enum class WriteProblem {
    write_protected, // the file is marked read-only
    read_only_file_system, // the disk or share takes no writing at all
    no_folder, // the folder does not exist
    name_too_long,
    disk_full, // no space left, or over a quota or a size limit
    no_memory,
    permission_denied, // this user may not write there
    not_writable, // a device or a pipe that takes nothing
    not_a_file, // a folder, or no file name at all
    not_a_document, // an existing file that a document would destroy: a picture, a text
    not_our_picture, // an existing file that a picture of a trace would destroy: a photo
    other,
};

// Raised when a file cannot be written; the message names the file and the cause.
class WriteError : public Error
{
public:
    WriteError(const std::filesystem::path& file, WriteProblem problem, const std::string& why);
    WriteProblem problem() const { return problem_; }
    // The cause alone, as the system or the writer says it.
    const std::string& why() const { return why_; }

private:
    WriteProblem problem_;
    std::string why_;
};

// The complete content of a file, made ready beside its target and not yet in place; commit()
// puts it there, and a file never committed leaves nothing behind. Staging every output of a
// job first lets the job fail without leaving any of them behind.
//
// As a careful editor saves:
// - a target with no write permission is refused, for root too;
// - a symbolic link is followed as the system follows it, and a link that another user planted
//   in a shared folder such as /tmp is refused, whether it names the file or a folder on the
//   way: the file a link points to is replaced and the link stays; on POSIX the path is walked
//   once, from open folders, and every later step works from the folder found, so a folder
//   swapped for a link meanwhile changes nothing;
// - the content goes to a temporary file beside the target, which on Linux has no name until it
//   is complete and flushed: then it takes the target's name, or, over an existing target, a
//   name of its own for the instant of the rename over it; the folder is flushed too, so a power
//   cut cannot lose the new name, and an interrupted run leaves nothing;
// - a file that another user owns in a sticky folder such as /tmp, where only a file's owner may
//   replace it, is refused before anything is written, not when it is to be replaced;
// - where the folder allows no new file but the target may be rewritten, the target is
//   rewritten in place at commit, room for its new content reserved when it is staged;
// - an existing target keeps its permissions and, when root writes it, its owner and group;
//   set-user and set-group bits are not carried over;
// - a target that is not a regular file (a device, a pipe, the terminal) is written directly,
//   never renamed over; a pipe that nothing reads from is refused instead of waited on; standard
//   error, named /dev/stderr or /proc/self/fd/2, is the real one even while decoders are kept
//   quiet.
class StagedFile
{
public:
    StagedFile(const std::filesystem::path& target, std::string_view bytes);
    ~StagedFile();
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    void commit();

private:
    friend void commit_together(std::vector<StagedFile>& files);

    enum class Route { replace, in_place, direct };

    // The three routes: staged, then committed.
    void stage_direct(int fd, std::string_view bytes);
    void stage_replacement(const write_system::Target& found, std::string_view bytes);
    void stage_in_place(std::string_view bytes);
    void write_directly();
    void rewrite_in_place();
    void rename_into_place();

    [[noreturn]] void fail(WriteProblem problem, const std::string& why) const;
    void forget_temporary() noexcept;

    std::filesystem::path named_; // as the user named it, for messages
    // The file that is written, links followed: a name in a folder held open.
    std::unique_ptr<write_system::Folder> folder_;
    std::filesystem::path name_;
    Route route_ = Route::replace;
    std::filesystem::path temporary_; // the named temporary file's name, until it is renamed
    int temporary_slot_ = -1; // where an interruption finds the temporary's name
    // The unnamed temporary file, the device or pipe written directly, or the file rewritten in
    // place with room for its new content reserved.
    int fd_ = -1;
    std::string content_; // for direct and in-place writes, written at commit
    bool target_existed_ = false;
    bool committed_ = false;
};

// Puts the staged files in place, so that a failure leaves none of them: those written directly
// (a device, a pipe, the terminal), which cannot be undone and are the likeliest to fail, go first,
// then those rewritten in place, then those renamed over their targets; the first failure stops
// the rest, and what was not committed leaves nothing behind.
void commit_together(std::vector<StagedFile>& files);

// Makes a folder and any missing folders on its way, each only after the folder it goes in was
// found as the writer finds folders: a link another user planted in a shared folder is refused
// before anything is made. Throws WriteError naming the path. Defined with the writer's system
// calls, one file for each platform (write_system_posix.cpp, write_system_windows.cpp).
void make_folders(const std::filesystem::path& folder);

// The file a write to the path makes or replaces, as a full name without links: each link on the
// way followed as the writer follows it, one that names nothing yet too, so that two outputs a
// link makes one are seen as one before either is written.
std::filesystem::path written_file(const std::filesystem::path& target);

} // namespace plumvera
