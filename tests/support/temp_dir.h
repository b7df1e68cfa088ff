/*
 * Gives a test its own folder for as long as the object lives.
 */
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace plumvera::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir
{
public:
    TempDir()
    {
        // Two random numbers in the name make a clash between tests running side by side unlikely.
        std::random_device random;
        path_ = std::filesystem::temp_directory_path()
            / ("plumvera-test-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir()
    {
        // The error codes keep the destructor from throwing. Owner rights come back first, as a
        // folder left read-only could not be emptied.
        std::error_code ignored;
        std::filesystem::permissions(
            path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder twice.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace plumvera::testing
