#pragma once

#include "processing/error.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace plumvera {

// Raised when a file cannot be written; the message names the file and the cause.
class WriteError : public Error
{
public:
    using Error::Error;
};

// The complete content of a file, made ready beside its target and not yet in place; commit()
// puts it there, and a file never committed leaves nothing behind. Staging every output of a
// job first lets the job fail without leaving any of them behind.
//
// As a careful editor saves:
// - a target that exists but that this user may not write (a write-protected file) is refused;
// - a symbolic link is followed: the file it points to is replaced and the link stays;
// - the content goes to a temporary file beside the target, flushed, then renamed over it, and
//   the folder is flushed too, so a power cut cannot lose the new name;
// - where the folder allows no new file but the target may be rewritten, the target is
//   rewritten in place at commit;
// - an existing target keeps its permissions.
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
    std::filesystem::path named_; // as the user named it, for messages
    std::filesystem::path target_; // the file that is replaced, links followed
    std::filesystem::path temporary_; // empty when rewriting in place, or once committed
    std::string in_place_; // the content, when the folder takes no new file
    bool committed_ = false;
};

// Writes the bytes so that a failure never leaves a half-written or emptied file (but in a
// folder that takes no new file, where the target is rewritten in place).
void write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

} // namespace plumvera
