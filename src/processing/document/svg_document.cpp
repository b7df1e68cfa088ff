#include "document/svg_document.h"

#include <algorithm>
#include <charconv>

namespace plumvera {

namespace {

constexpr std::string_view SVG_NAMESPACE = "http://www.w3.org/2000/svg";
// The element and its attributes around the path data, at their longest.
constexpr std::size_t MOST_TEXT_AROUND_THE_PATH = 200;

// The path data of polygons is each one's "M x,y L x,y ... Z", one blank between them.

// The length of a whole number's text.
std::size_t number_length(int value)
{
    std::size_t length = value < 0 ? 2 : 1;
    for (unsigned magnitude
         = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
         magnitude >= 10; magnitude /= 10)
        ++length;
    return length;
}

// The path data's length, counted before it is written so that the document takes its memory
// once.
std::size_t path_data_length(const std::vector<std::vector<cv::Point>>& polygons)
{
    // A blank between polygons; "M " and " Z" round each; " L " between its corners and a comma in
    // each.
    std::size_t length = polygons.empty() ? 0 : polygons.size() - 1;
    for (const auto& polygon : polygons) {
        length += 4 + (polygon.empty() ? 0 : 3 * (polygon.size() - 1));
        for (const cv::Point& corner : polygon)
            length += number_length(corner.x) + 1 + number_length(corner.y);
    }
    return length;
}

// Writes the path data over [out, end), path_data_length() long.
void write_path_data(
    const std::vector<std::vector<cv::Point>>& polygons, char* out, char* const end)
{
    const auto put = [&out, end](std::string_view text) {
        CV_Assert(static_cast<std::size_t>(end - out) >= text.size());
        out = std::copy(text.begin(), text.end(), out);
    };
    const auto put_number = [&out, end](int value) {
        const auto written = std::to_chars(out, end, value);
        CV_Assert(written.ec == std::errc());
        out = written.ptr;
    };
    bool first_polygon = true;
    for (const auto& polygon : polygons) {
        put(first_polygon ? "M " : " M ");
        first_polygon = false;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            if (i > 0)
                put(" L ");
            put_number(polygon[i].x);
            put(",");
            put_number(polygon[i].y);
        }
        put(" Z");
    }
    CV_Assert(out == end);
}

} // namespace

std::string svg_document(
    const std::vector<std::vector<cv::Point>>& polygons, cv::Size area, const OutputSize& shown)
{
    std::string text;
    const std::size_t path_length = path_data_length(polygons);
    text.reserve(path_length + MOST_TEXT_AROUND_THE_PATH);
    text += "<svg width=\"" + std::to_string(shown.width) + "\" height=\""
        + std::to_string(shown.height) + "\" xmlns=\"";
    text += SVG_NAMESPACE;
    text += "\" viewBox=\"0 0 " + std::to_string(area.width) + " " + std::to_string(area.height)
        + "\">\n";
    if (!polygons.empty()) {
        text += "  <path d=\"";
        const std::size_t path_start = text.size();
        text.resize(path_start + path_length);
        write_path_data(polygons, text.data() + path_start, text.data() + text.size());
        text += "\" fill=\"black\" fill-rule=\"evenodd\"/>";
    }
    text += "\n</svg>";
    return text;
}

std::string with_line_endings(std::string_view text, LineEnding ending)
{
    if (ending == LineEnding::lf)
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string with_platform_line_endings(std::string_view text)
{
    return with_line_endings(text, PLATFORM_LINE_ENDING);
}

} // namespace plumvera
