// The parts of the safe writer's system layer that both platforms share: a failure's cause from
// its error number, and the walk of a path through its links.
#include "write_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace plumvera::write_system {

[[noreturn]] void fail(const fs::path& named, WriteProblem problem, const std::string& why)
{
    throw WriteError(named, problem, why);
}

WriteProblem problem_of(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return WriteProblem::no_folder;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return WriteProblem::disk_full;
    case ENOMEM:
        return WriteProblem::no_memory;
    case EROFS:
        return WriteProblem::read_only_file_system;
    case ENAMETOOLONG:
        return WriteProblem::name_too_long;
    case EACCES:
    case EPERM:
        return WriteProblem::permission_denied;
    default:
        return WriteProblem::other;
    }
}

void fail_with(const fs::path& named, int error)
{
    fail(named, problem_of(error), std::strerror(error));
}

fs::path followed(const fs::path& named, const std::function<bool(const fs::path& link)>& stop_at)
{
    int links = 0;
    std::vector<fs::path> pending(named.begin(), named.end());
    std::reverse(pending.begin(), pending.end()); // the next part at the back
    fs::path walked;
    while (!pending.empty()) {
        const fs::path part = pending.back();
        pending.pop_back();
        if (part.empty())
            continue;
        const fs::path candidate = walked.empty() ? part : walked / part;
        std::error_code error;
        const fs::file_status status = fs::symlink_status(candidate, error);
        if (part == part.root_path() || !fs::is_symlink(status)) {
            walked = candidate;
            if (part != part.root_path() && !fs::exists(status))
                break; // nothing further exists to be a link
            continue;
        }
        if (stop_at && stop_at(candidate))
            return candidate;
        if (!may_follow(candidate))
            fail(named, WriteProblem::permission_denied, PLANTED_LINK);
        if (++links > MOST_LINKS)
            fail(named, WriteProblem::other, "too many levels of symbolic links");
        const fs::path next = fs::read_symlink(candidate, error);
        if (error)
            fail(named, WriteProblem::other, error.message());
        if (next.is_absolute())
            walked.clear();
        const std::vector<fs::path> parts(next.begin(), next.end());
        pending.insert(pending.end(), parts.rbegin(), parts.rend());
    }
    for (auto rest = pending.rbegin(); rest != pending.rend(); ++rest)
        walked /= *rest;
    return walked;
}

bool folder_refuses_new_files(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

#ifndef __linux__
int open_unnamed(const Folder&)
{
    errno = EOPNOTSUPP;
    return -1;
}

bool makes_no_unnamed_files(int error)
{
    return error == EOPNOTSUPP;
}

int name_unnamed(int, const Folder&, const fs::path&)
{
    return EOPNOTSUPP;
}
#endif

} // namespace plumvera::write_system
