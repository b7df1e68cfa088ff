#include "processing/svg_document.h"

namespace plumvera {

namespace {

constexpr std::string_view SVG_NAMESPACE = "http://www.w3.org/2000/svg";
constexpr std::string_view SVG_OPEN = "<svg ";

} // namespace

std::string document_text(int width, int height, std::string_view path_data)
{
    std::string text;
    text.reserve(path_data.size() + 160);
    text += "<svg xmlns=\"";
    text += SVG_NAMESPACE;
    text += "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) + "\">\n";
    if (!path_data.empty()) {
        text += "  <path d=\"";
        text += path_data;
        text += "\" fill=\"black\" fill-rule=\"evenodd\"/>";
    }
    text += "\n</svg>";
    return text;
}

std::string sized_document(std::string_view document, int width, int height)
{
    std::string sized(document);
    const std::size_t at = sized.find(SVG_OPEN);
    if (at == std::string::npos)
        return sized;
    sized.insert(at + SVG_OPEN.size(),
        "width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" ");
    return sized;
}

std::string with_platform_line_endings(std::string_view text)
{
#ifdef _WIN32
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        // Expects bare line feeds; an existing "\r\n" would become "\r\r\n".
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
#else
    return std::string(text);
#endif
}

std::string svg_file_text(std::string_view document, int width, int height)
{
    return with_platform_line_endings(sized_document(document, width, height));
}

} // namespace plumvera
