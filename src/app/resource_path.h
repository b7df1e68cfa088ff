#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Where the program's resource files may be.
struct ResourceLocations
{
    // Set when the executable carries its resources and has unpacked them for this run.
    std::optional<std::filesystem::path> unpacked_folder;
    // The folder holding the executable; none when it cannot be found.
    std::optional<std::filesystem::path> executable_folder;
};

// The path of a resource file, which callers test for existence: the unpacked folder when there
// is one; else the file in "Resources" beside the executable's folder, as in an application
// bundle, when it is there; else beside the executable.
std::filesystem::path resource_path_in(const ResourceLocations& locations, const std::string& name);

// The same for this run of the program.
std::filesystem::path resource_path(const std::string& name);
