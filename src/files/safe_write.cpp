// The safe writer: stages a file's complete content beside its target, then puts it in place by
// one of three routes (a rename over the target, a rewrite in place, a direct write). The system
// calls it is made of are in write_system.cpp, write_system_posix.cpp and
// write_system_windows.cpp.
#include "files/safe_write.h"

#include "files/path_text.h"

#include "unfinished_files.h"
#include "write_system.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace plumvera {

namespace fs = std::filesystem;
using namespace write_system;

WriteError::WriteError(const fs::path& file, WriteProblem problem, const std::string& why)
    : Error(path_text(file) + ": cannot be written: " + why)
    , problem_(problem)
    , why_(why)
{ }

namespace {

// Writes all the bytes; the error number of the first failure, or 0.
int write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const long long written = write_some(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Short, so that any name the folder takes can be saved; the same for every target.
fs::path temporary_name()
{
    static thread_local std::mt19937_64 generator { std::random_device {}() };
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".plumvera-";
    for (int i = 0; i < 8; ++i)
        name += letters[generator() % (sizeof letters - 1)];
    return path_from_text(name + ".tmp");
}

// Registers a name in a folder for removal on interruption.
int register_unfinished(const Folder& folder, const fs::path& name)
{
#ifdef _WIN32
    return unfinished_files::add(folder.path() / name);
#else
    return unfinished_files::add(folder.fd(), name);
#endif
}

// Gives what make creates (a new file, or a name for the unnamed one) a name in the folder that
// no file has, registered for removal on interruption: 0, or the error number. Called under a
// NamingTime, so that an interruption finds the name registered once it exists.
template <typename Make>
int under_temporary_name(const Folder& folder, fs::path& temporary, int& slot, Make&& make)
{
    constexpr int MOST_ATTEMPTS = 16;
    for (int attempt = 0; attempt < MOST_ATTEMPTS; ++attempt) {
        temporary = temporary_name();
        slot = register_unfinished(folder, temporary);
        const int error = make(temporary);
        if (error == 0)
            return 0;
        unfinished_files::remove(slot);
        slot = -1;
        temporary.clear();
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

} // namespace

StagedFile::StagedFile(const fs::path& target, std::string_view bytes)
    : named_(target)
{
    if (target.filename().empty())
        fail(WriteProblem::not_a_file, "not a file name");
    if (const auto stream = open_own_stream(target)) {
        if (*stream < 0)
            fail_with(named_, errno);
        stage_direct(*stream, bytes);
        return;
    }
    const Target found = find_target(target);
    folder_ = std::make_unique<Folder>(found.folder);
    name_ = found.name;
    if (found.is_folder)
        fail(WriteProblem::not_a_file, "it is a folder");
    if (found.exists && !found.regular) {
        // A device, a pipe, the terminal: written directly at commit, never replaced.
        const int fd = open_direct(named_);
        if (fd < 0) {
            const int why = errno;
            if (why == ENXIO)
                fail(WriteProblem::not_writable, "nothing is reading from it");
            fail_with(named_, why);
        }
        stage_direct(fd, bytes);
        return;
    }
    if (found.write_protected)
        fail(WriteProblem::write_protected, "the file is write-protected");
    if (found.kept_for_its_owner)
        fail(WriteProblem::permission_denied,
            "it belongs to another user, in a folder where only a file's owner may replace it");
    if (found.on_read_only_disk)
        fail(WriteProblem::read_only_file_system, std::strerror(EROFS));
    stage_replacement(found, bytes);
}

void StagedFile::stage_direct(int fd, std::string_view bytes)
{
    fd_ = fd;
    route_ = Route::direct;
    content_.assign(bytes);
}

void StagedFile::stage_replacement(const Target& found, std::string_view bytes)
{
    const Folder& folder = *folder_;
    target_existed_ = found.exists;
    int fd = open_unnamed(folder);
    int why = fd < 0 ? errno : 0;
    if (fd < 0 && makes_no_unnamed_files(why)) {
        const unfinished_files::NamingTime naming;
        why = under_temporary_name(
            folder, temporary_, temporary_slot_, [&fd, &folder](const fs::path& name) {
                fd = open_new(folder, name);
                return fd >= 0 ? 0 : errno;
            });
    }
    if (fd < 0) {
        if (found.exists && folder_refuses_new_files(why)) {
            stage_in_place(bytes);
            return;
        }
        fail_with(named_, why);
    }

    keep_owner_and_mode(fd, found);
    why = write_all(fd, bytes);
    if (why == 0 && flush_to_disk(fd) != 0)
        why = errno;
    if (temporary_.empty()) {
        fd_ = fd; // the unnamed file, named at commit
    } else if (close_file(fd) != 0 && why == 0) {
        why = errno;
    }
    if (why != 0) {
        forget_temporary();
        fail_with(named_, why);
    }
}

// Opened now, with room for the new content reserved where the system can, and written at commit:
// a disk without room for it is found before any file of the job is touched.
void StagedFile::stage_in_place(std::string_view bytes)
{
    route_ = Route::in_place;
    content_.assign(bytes);
    fd_ = open_for_rewriting(*folder_, name_, content_.size());
    if (fd_ < 0)
        fail_with(named_, errno);
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : named_(std::move(other.named_))
    , folder_(std::move(other.folder_))
    , name_(std::move(other.name_))
    , route_(other.route_)
    , temporary_(std::exchange(other.temporary_, {}))
    , temporary_slot_(std::exchange(other.temporary_slot_, -1))
    , fd_(std::exchange(other.fd_, -1))
    , content_(std::move(other.content_))
    , target_existed_(other.target_existed_)
    , committed_(std::exchange(other.committed_, true))
{ }

StagedFile::~StagedFile()
{
    forget_temporary();
}

void StagedFile::forget_temporary() noexcept
{
    if (fd_ >= 0)
        close_file(fd_);
    fd_ = -1;
    if (!temporary_.empty()) {
        remove_within(*folder_, temporary_);
        temporary_.clear();
    }
    unfinished_files::remove(temporary_slot_);
    temporary_slot_ = -1;
}

void StagedFile::fail(WriteProblem problem, const std::string& why) const
{
    write_system::fail(named_, problem, why);
}

void StagedFile::commit()
{
    if (committed_)
        return;
    committed_ = true;
    switch (route_) {
    case Route::direct:
        write_directly();
        return;
    case Route::in_place:
        rewrite_in_place();
        return;
    case Route::replace:
        rename_into_place();
        return;
    }
}

void StagedFile::write_directly()
{
    int why = write_all(fd_, content_);
    if (close_file(fd_) != 0 && why == 0)
        why = errno;
    fd_ = -1;
    if (why != 0)
        fail(problem_of(why), std::strerror(why));
}

void StagedFile::rewrite_in_place()
{
    const int fd = std::exchange(fd_, -1);
    int why = write_all(fd, content_);
    if (why == 0 && cut_at(fd, content_.size()) != 0)
        why = errno;
    if (why == 0 && flush_to_disk(fd) != 0)
        why = errno;
    if (close_file(fd) != 0 && why == 0)
        why = errno;
    if (why != 0)
        fail(problem_of(why),
            std::string(std::strerror(why))
                + " (the folder takes no new file, so the file was rewritten in place and may be "
                  "incomplete)");
}

void StagedFile::rename_into_place()
{
    const Folder& folder = *folder_;
    {
        // The temporary name is made, renamed over the target and forgotten at one go, so that it
        // lives no longer than the two calls, and an interruption finds it registered or gone.
        const unfinished_files::NamingTime naming;
        if (fd_ >= 0) {
            // A new file takes the target's name at once, so that nothing but the complete file
            // ever has a name; one that exists is replaced by way of a name of its own, as no
            // call links a file over another.
            const int unnamed = fd_;
            int why = target_existed_ ? EEXIST : name_unnamed(unnamed, folder, name_);
            if (why == EEXIST)
                why = under_temporary_name(
                    folder, temporary_, temporary_slot_, [unnamed, &folder](const fs::path& name) {
                        return name_unnamed(unnamed, folder, name);
                    });
            if (why != 0) {
                forget_temporary();
                fail(problem_of(why), std::strerror(why));
            }
        }
        if (!temporary_.empty()) {
            if (const int why = rename_within(folder, temporary_, name_)) {
                forget_temporary();
                fail(problem_of(why), std::strerror(why));
            }
            temporary_.clear();
        }
        forget_temporary(); // closes the unnamed file
    }
    flush_folder(folder);
}

void commit_together(std::vector<StagedFile>& files)
{
    for (const auto route :
        { StagedFile::Route::direct, StagedFile::Route::in_place, StagedFile::Route::replace })
        for (StagedFile& file : files)
            if (file.route_ == route)
                file.commit();
}

fs::path written_file(const fs::path& target)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(target, error);
    if (error)
        return target.lexically_normal();
    try {
        return followed(absolute).lexically_normal();
    } catch (const WriteError&) {
        return absolute.lexically_normal(); // refused again, and said why, when it is written
    }
}

} // namespace plumvera
