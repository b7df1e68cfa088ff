// The picture of a trace as a PNG: OpenCV's encoder writes the pixels, then the pixel density and
// the program's mark are put in as their own chunks right after the header, where PNG readers
// expect them and where the first bytes of the file show them.
#include "files/ink_png.h"

#include "files/document_target.h"
#include "files/safe_write.h"

#include "codecs_module_loader.h"
#include "png_header.h"

#include <array>
#include <cstring>
#include <string>

namespace plumvera {

namespace {

constexpr std::size_t HEADER_CHUNK_END = PNG_SIGNATURE.size() + PNG_CHUNK_FRAME + 13;
// The keyword and text of the mark, with the null byte that parts them in a tEXt chunk.
constexpr std::string_view PROGRAM_MARK { "Software\0Plumvera", 17 };
constexpr std::uint8_t UNIT_METRE = 1;

std::uint32_t crc32_of(std::string_view bytes)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries {};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ static_cast<std::uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void append_big_endian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

std::string chunk(std::string_view type, std::string_view data)
{
    std::string typed_data(type);
    typed_data += data;
    std::string out;
    append_big_endian(out, static_cast<std::uint32_t>(data.size()));
    out += typed_data;
    append_big_endian(out, crc32_of(typed_data));
    return out;
}

std::string density_and_mark_chunks()
{
    std::string density;
    append_big_endian(density, INK_PNG_PIXELS_PER_METRE);
    append_big_endian(density, INK_PNG_PIXELS_PER_METRE);
    density += static_cast<char>(UNIT_METRE);
    return chunk("pHYs", density) + chunk("tEXt", PROGRAM_MARK);
}

} // namespace

std::vector<std::uint8_t> encode_ink_png(const cv::Mat& coverage)
{
    CV_Assert(coverage.type() == CV_8UC1);
    cv::Mat bgra(coverage.size(), CV_8UC4, cv::Scalar::all(0)); // black
    cv::insertChannel(coverage, bgra, 3);
    std::vector<std::uint8_t> encoded = encode_png_with_codecs(bgra);
    const std::string_view bytes(reinterpret_cast<const char*>(encoded.data()), encoded.size());
    if (bytes.size() < HEADER_CHUNK_END || bytes.substr(0, PNG_SIGNATURE.size()) != PNG_SIGNATURE
        || bytes.substr(PNG_SIGNATURE.size() + 4, 4) != "IHDR")
        throw Error("the PNG encoder wrote no PNG header");
    const std::string added = density_and_mark_chunks();
    encoded.insert(encoded.begin() + HEADER_CHUNK_END, added.begin(), added.end());
    return encoded;
}

bool is_png_this_program_wrote(std::string_view first_bytes)
{
    const Bytes bytes(
        reinterpret_cast<const std::uint8_t*>(first_bytes.data()), first_bytes.size());
    if (!is_png(bytes))
        return false;
    // The first bytes of a longer file: the chunk they end in is read as far as they go.
    bool marked = false;
    walk_png_chunks(
        bytes,
        [&](const PngChunk& chunk) {
            if (is_png_chunk(bytes, chunk, "IDAT") || chunk.length > bytes.size())
                return ChunkWalk::stop;
            marked = is_png_chunk(bytes, chunk, "tEXt")
                && first_bytes.substr(chunk.at + PNG_CHUNK_DATA, chunk.length) == PROGRAM_MARK;
            return marked ? ChunkWalk::stop : ChunkWalk::go_on;
        },
        PastTheEnd::last_chunk);
    return marked;
}

void refuse_ink_png_over_other_file(const std::filesystem::path& target)
{
    const auto first_bytes = first_bytes_of_replaced_file(target);
    if (!first_bytes || is_png_this_program_wrote(*first_bytes))
        return;
    throw WriteError(target, WriteProblem::not_our_picture,
        "it exists and is not a picture this program wrote: it would be lost");
}

} // namespace plumvera
