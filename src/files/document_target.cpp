#include "files/document_target.h"

#include "files/safe_write.h"

#include <fstream>
#include <string>

namespace plumvera {

namespace {

// Enough to pass a byte-order mark and the blank lines some editors leave before the prolog.
constexpr std::size_t FIRST_BYTES_READ = 1024;

bool starts_with(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

bool begins_as_svg_or_xml(std::string_view first_bytes)
{
    constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    if (starts_with(first_bytes, UTF8_BYTE_ORDER_MARK))
        first_bytes.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
    const auto text_start = first_bytes.find_first_not_of(" \t\r\n");
    if (text_start == std::string_view::npos)
        return false;
    const std::string_view text = first_bytes.substr(text_start);
    if (starts_with(text, "<svg"))
        return text.size() == 4
            || std::string_view(" \t\r\n>/").find(text[4]) != std::string_view::npos;
    return starts_with(text, "<?xml") || starts_with(text, "<!--")
        || starts_with(text, "<!DOCTYPE");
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
    if (!first_bytes || begins_as_svg_or_xml(*first_bytes))
        return;
    throw WriteError(target, WriteProblem::not_a_document,
        "it exists and is not an SVG document: it would be lost");
}

} // namespace plumvera
