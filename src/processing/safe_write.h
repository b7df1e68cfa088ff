#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace plumvera {

// Raised when a file cannot be written; the message names the file and the cause.
class WriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The complete content of a file, written and flushed to a temporary file beside its target and not
// yet in place. commit() renames it over the target; a file never committed is removed. Staging
// every output of a job first lets the job fail without leaving any of them behind.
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
    std::filesystem::path target_;
    std::filesystem::path temporary_;
};

// Writes the bytes so that a failure never leaves a half-written or emptied file: an existing
// target is replaced only by the complete new content, and keeps its permissions.
void write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

} // namespace plumvera
