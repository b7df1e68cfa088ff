#include "files/path_text.h"

namespace plumvera {

std::string path_text(const std::filesystem::path& file)
{
    const std::u8string text = file.u8string();
    return std::string(text.begin(), text.end());
}

std::string terminal_text(const std::string& text)
{
    static constexpr char HEX[] = "0123456789abcdef";
    const auto escaped = [](unsigned code) {
        return std::string("\\x") + HEX[(code >> 4) & 0xF] + HEX[code & 0xF];
    };
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
        if (byte == '\n')
            shown += "\\n";
        else if (byte == '\r')
            shown += "\\r";
        else if (byte == '\t')
            shown += "\\t";
        else if (byte < 0x20 || byte == 0x7F)
            shown += escaped(byte);
        else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            shown += "\\u00" + std::string { HEX[next >> 4], HEX[next & 0xF] }; // a C1 control
            ++i;
        } else
            shown += static_cast<char>(byte);
    }
    return shown;
}

std::filesystem::path path_from_text(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace plumvera
