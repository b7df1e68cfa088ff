#pragma once

// The system calls the safe writer is made of: what both platforms share in write_system.cpp, the
// rest in one file for each platform (write_system_posix.cpp, write_system_windows.cpp). Each fails
// as POSIX does, with -1 and the error number in errno, so that the writer reads the same on both.

#include "files/safe_write.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#ifndef _WIN32
#include <sys/types.h>
#endif

namespace plumvera {
class FileDescriptor;
}

namespace plumvera::write_system {

namespace fs = std::filesystem;

[[noreturn]] void fail(const fs::path& named, WriteProblem problem, const std::string& why);
WriteProblem problem_of(int error);
[[noreturn]] void fail_with(const fs::path& named, int error);

// As the system gives up on link loops.
inline constexpr int MOST_LINKS = 40;

// Why a path that leads through a link planted by another user (see below) is refused.
inline constexpr char PLANTED_LINK[]
    = "it leads through a link that another user made in or under a shared folder";

// Where a path leads through its links, component by component, each link followed only where
// the system would (may_follow): a link another user planted in a shared folder is refused,
// wherever it stands in the path. The path returned holds no link; a part that does not exist
// yet ends the walk, with the rest appended as named. stop_at, when given, sees each link before
// it is followed and ends the walk there by returning true.
fs::path followed(
    const fs::path& named, const std::function<bool(const fs::path& link)>& stop_at = {});

// The system's own rule (fs.protected_symlinks) on POSIX, carried to every folder below: in a
// sticky folder that everyone may write to, such as /tmp, and anywhere under it (another user's
// own folder in /tmp), a link is followed only by its owner or when the shared folder's owner
// made it. Windows keeps no such folders.
bool may_follow(const fs::path& link);

// A folder the writer works in. On POSIX it is held open: found by walking its path one part at a
// time from an open folder, each link checked by the rule above before it is followed, and every
// later step (making, naming, renaming, flushing files) starts from it, never from the path
// again, so that a folder swapped for a link meanwhile changes nothing. Its path names it in
// messages, and on Windows is all it is.
class Folder
{
public:
    Folder() = default;
    explicit Folder(fs::path path);
#ifndef _WIN32
    // Takes the descriptor over.
    Folder(fs::path path, int fd);
    int fd() const;
#endif
    const fs::path& path() const
    {
        return path_;
    }

private:
    fs::path path_;
#ifndef _WIN32
    std::shared_ptr<const FileDescriptor> fd_;
#endif
};

// What a path names once its links are followed: a name in a folder.
struct Target
{
    Folder folder;
    fs::path name;
    bool exists = false;
    bool is_folder = false;
    bool regular = false; // replaced whole; anything else that exists is written directly
    bool write_protected = false;
    bool on_read_only_disk = false; // a writable file on a disk mounted read-only
    // Another user's, in a sticky folder (such as /tmp) where only a file's owner, the folder's
    // owner or root may rename over it.
    bool kept_for_its_owner = false;
#ifndef _WIN32
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
#endif
    fs::path file() const
    {
        return folder.path() / name;
    }
};

Target find_target(const fs::path& named);

// When the path names a stream the program already holds open (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N), a descriptor of its own for it, or -1 with errno; none otherwise, and always
// on Windows. Standard error is the real one even while the decoders are kept quiet.
std::optional<int> open_own_stream(const fs::path& named);

int open_new(const Folder& folder, const fs::path& name);
// The file opened for writing its new content over the old from the start, with room for all of
// it reserved where the file system can (Linux), the old content untouched: -1 with errno set
// (ENOSPC, EDQUOT) when the disk cannot hold it.
int open_for_rewriting(const Folder& folder, const fs::path& name, std::size_t size);
// What was left of the old content past the new is cut away.
int cut_at(int fd, std::size_t size);
// A device, a pipe, the terminal, opened without waiting for a reader that never comes.
int open_direct(const fs::path& file);
long long write_some(int fd, const char* data, std::size_t size);
int flush_to_disk(int fd);
int close_file(int fd);
// The new file is the old one's for its owner, group and permissions where the system has them.
void keep_owner_and_mode(int fd, const Target& target);
// Renames within the folder, over what the new name names: 0, or the error number.
int rename_within(const Folder& folder, const fs::path& from, const fs::path& to);
void remove_within(const Folder& folder, const fs::path& name);
// Makes a rename in the folder durable.
void flush_folder(const Folder& folder);

// A file in the folder without a name, where the system makes them (Linux): whatever becomes of
// the process before it is named, nothing is left. -1 with errno set otherwise.
int open_unnamed(const Folder& folder);
bool makes_no_unnamed_files(int error);
// Gives the unnamed file the name in the folder: 0, or the error number.
int name_unnamed(int fd, const Folder& folder, const fs::path& name);

// Refusals that leave the folder untouched: it takes no new file, but may let its files be
// rewritten.
bool folder_refuses_new_files(int error);

} // namespace plumvera::write_system
