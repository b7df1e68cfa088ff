#include "files/path_text.h"

namespace plumvera {

std::string path_text(const std::filesystem::path& file)
{
    const std::u8string text = file.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path path_from_text(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace plumvera
