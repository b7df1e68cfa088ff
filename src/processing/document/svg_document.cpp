#include "document/svg_document.h"

namespace plumvera {

namespace {

constexpr std::string_view SVG_NAMESPACE = "http://www.w3.org/2000/svg";

} // namespace

std::string svg_document(std::string_view path_data, cv::Size area, const OutputSize& shown)
{
    std::string text;
    text.reserve(path_data.size() + 200);
    text += "<svg width=\"" + std::to_string(shown.width) + "\" height=\""
        + std::to_string(shown.height) + "\" xmlns=\"";
    text += SVG_NAMESPACE;
    text += "\" viewBox=\"0 0 " + std::to_string(area.width) + " " + std::to_string(area.height)
        + "\">\n";
    if (!path_data.empty()) {
        text += "  <path d=\"";
        text += path_data;
        text += "\" fill=\"black\" fill-rule=\"evenodd\"/>";
    }
    text += "\n</svg>";
    return text;
}

std::string with_platform_line_endings(std::string_view text)
{
#ifdef _WIN32
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
#else
    return std::string(text);
#endif
}

} // namespace plumvera
