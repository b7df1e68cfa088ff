#include "files/document_target.h"

#include "files/safe_write.h"

#include <fstream>
#include <string>

namespace plumvera {

namespace {

// Enough to pass a byte-order mark, the prolog and the long comments some editors put before the
// root element.
constexpr std::size_t FIRST_BYTES_READ = 64 * 1024;

bool starts_with(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

bool holds_an_svg_document(std::string_view first_bytes)
{
    constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    constexpr std::string_view BLANKS = " \t\r\n";
    std::string_view text = first_bytes;
    if (starts_with(text, UTF8_BYTE_ORDER_MARK))
        text.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
    // What may stand before the root element: blanks, the XML declaration and other processing
    // instructions, comments, and a document type declaration with its quoted names and its
    // internal subset in brackets.
    for (;;) {
        const auto start = text.find_first_not_of(BLANKS);
        if (start == std::string_view::npos)
            return false;
        text.remove_prefix(start);
        std::string_view closing;
        if (starts_with(text, "<?"))
            closing = "?>";
        else if (starts_with(text, "<!--"))
            closing = "-->";
        if (!closing.empty()) {
            const auto end = text.find(closing, 2);
            if (end == std::string_view::npos)
                return false;
            text.remove_prefix(end + closing.size());
            continue;
        }
        if (!starts_with(text, "<!DOCTYPE"))
            break;
        char quote = 0;
        int brackets = 0;
        std::size_t at = 0;
        for (; at < text.size(); ++at) {
            const char c = text[at];
            if (quote != 0) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                --brackets;
            } else if (c == '>' && brackets <= 0) {
                break;
            }
        }
        if (at == text.size())
            return false;
        text.remove_prefix(at + 1);
    }
    // The root element: svg, or svg with a namespace prefix (svg:svg).
    if (!starts_with(text, "<"))
        return false;
    const auto name_end = text.find_first_of(" \t\r\n>/", 1);
    if (name_end == std::string_view::npos)
        return false;
    const std::string_view name = text.substr(1, name_end - 1);
    const auto colon = name.rfind(':');
    return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == "svg";
}

std::optional<std::string> first_bytes_of_replaced_file(const std::filesystem::path& target)
{
    std::error_code error;
    const auto status = std::filesystem::status(target, error);
    // A name that names nothing yet, a folder, a device or a pipe: the writer's own rules apply.
    if (error || !std::filesystem::is_regular_file(status))
        return std::nullopt;
    if (std::filesystem::file_size(target, error) == 0 && !error)
        return std::nullopt;
    std::ifstream in(target, std::ios::binary);
    std::string first_bytes(FIRST_BYTES_READ, '\0');
    in.read(first_bytes.data(), static_cast<std::streamsize>(first_bytes.size()));
    first_bytes.resize(static_cast<std::size_t>(in.gcount()));
    return first_bytes;
}

void refuse_document_over_other_file(const std::filesystem::path& target)
{
    const auto first_bytes = first_bytes_of_replaced_file(target);
    if (!first_bytes || holds_an_svg_document(*first_bytes))
        return;
    throw WriteError(target, WriteProblem::not_a_document,
        "it exists and is not an SVG document: it would be lost");
}

} // namespace plumvera
