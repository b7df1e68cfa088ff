/*
 * Reads and writes whole files byte for byte and counts a folder's entries, as inline functions
 * that tests share by including the header.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace plumvera::testing {

// A file that cannot be opened reads as empty text, with no exception.
inline std::string read_text(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

inline void write_text(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

// The names in a folder, hidden temporary files included.
inline int entries_in(const std::filesystem::path& folder)
{
    return static_cast<int>(std::distance(
        std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

} // namespace plumvera::testing
