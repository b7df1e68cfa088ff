#include "files/path_text.h"

#include "utf8_text.h"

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
    // Control characters of one byte, C1 controls (two bytes in UTF-8), and bytes that start no
    // whole UTF-8 sequence, such as 0x9B, which an 8-bit terminal takes for an escape.
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const CodePoint point = next_code_point(text, at);
        if (point.value == '\n')
            shown += "\\n";
        else if (point.value == '\r')
            shown += "\\r";
        else if (point.value == '\t')
            shown += "\\t";
        else if (!point.whole || point.value < 0x20 || point.value == 0x7F)
            shown += escaped(point.value);
        else if (point.value >= 0x80 && point.value <= 0x9F)
            shown += "\\u00" + std::string { HEX[point.value >> 4], HEX[point.value & 0xF] };
        else
            shown.append(text, start, at - start);
    }
    return shown;
}

std::filesystem::path path_from_text(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace plumvera
