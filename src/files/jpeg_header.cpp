#include "jpeg_header.h"

#include "files/image_file.h"

#include "orientation.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace plumvera {

using namespace std::string_view_literals;

namespace {

// A progressive JPEG has about ten scans; no encoder writes a hundred. Each scan is a pass over
// the whole picture, so thousands of empty ones take minutes to decode.
constexpr int MOST_JPEG_SCANS = 100;

// A scan of several passes is decoded into the coefficients of every block of the frame, kept
// until the last scan: 64 coefficients of 2 bytes each.
constexpr long long JPEG_BUFFERED_BYTES_PER_BLOCK = 128;

constexpr std::uint8_t MARKER = 0xFF;
constexpr std::uint8_t SOI = 0xD8;
constexpr std::uint8_t EOI = 0xD9;
constexpr std::uint8_t SOS = 0xDA;

bool is_restart_marker(std::uint8_t code)
{
    return code >= 0xD0 && code <= 0xD7;
}

// Start-of-frame markers: 0xC0 to 0xCF, but for the Huffman and arithmetic tables and JPG.
bool is_frame_marker(std::uint8_t code)
{
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// A frame's components: their identifiers and sampling factors, and the blocks each one and each
// of its minimum coded units hold.
struct JpegFrame
{
    struct Component
    {
        int id, horizontal, vertical;
    };
    std::vector<Component> components;
    long long width = 0, height = 0;
    int most_horizontal = 1, most_vertical = 1;

    static long long blocks(long long pixels) { return (pixels + 7) / 8; }
    // A scan of one component passes over that component's blocks alone.
    long long blocks_of(const Component& c) const
    {
        return blocks((width * c.horizontal + most_horizontal - 1) / most_horizontal)
            * blocks((height * c.vertical + most_vertical - 1) / most_vertical);
    }
    // A scan of several passes over whole units, each holding every component's blocks.
    long long units() const
    {
        return blocks((width + most_horizontal - 1) / most_horizontal)
            * blocks((height + most_vertical - 1) / most_vertical);
    }
};

std::optional<JpegFrame> jpeg_frame(Bytes bytes, std::size_t at, std::size_t length)
{
    if (length < 8)
        return std::nullopt;
    JpegFrame frame;
    frame.height = big_endian(bytes, at + 3, 2);
    frame.width = big_endian(bytes, at + 5, 2);
    const std::size_t count = bytes[at + 7];
    if (length < 8 + 3 * count)
        return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t sampling = bytes[at + 9 + 3 * i];
        const int horizontal = std::max(1, sampling >> 4);
        const int vertical = std::max(1, sampling & 0x0F);
        frame.components.push_back({ bytes[at + 8 + 3 * i], horizontal, vertical });
        frame.most_horizontal = std::max(frame.most_horizontal, horizontal);
        frame.most_vertical = std::max(frame.most_vertical, vertical);
    }
    return frame;
}

// The blocks a scan's header sends the decoder over.
long long scan_blocks(const JpegFrame& frame, Bytes bytes, std::size_t at, std::size_t length)
{
    if (length < 3)
        return 0;
    const std::size_t count = bytes[at + 2];
    if (length < 3 + 2 * count)
        return 0;
    long long blocks = 0;
    long long unit_blocks = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int id = bytes[at + 3 + 2 * i];
        for (const auto& component : frame.components)
            if (component.id == id) {
                blocks += frame.blocks_of(component);
                unit_blocks += static_cast<long long>(component.horizontal) * component.vertical;
                break;
            }
    }
    return count > 1 ? frame.units() * unit_blocks : blocks;
}

} // namespace

bool is_jpeg(Bytes bytes)
{
    return starts_with(bytes, "\xff\xd8\xff"sv);
}

std::optional<JpegLayout> jpeg_layout(Bytes bytes)
{
    const std::size_t n = bytes.size();
    if (n < 2 || bytes[0] != MARKER || bytes[1] != SOI)
        return std::nullopt;
    JpegLayout layout;
    std::optional<JpegFrame> frame;
    std::size_t pos = 2;
    while (pos < n) {
        // Markers may be preceded by any number of fill bytes 0xFF.
        if (bytes[pos] != MARKER) {
            ++pos;
            continue;
        }
        while (pos < n && bytes[pos] == MARKER)
            ++pos;
        if (pos >= n)
            return layout;
        const std::uint8_t code = bytes[pos++];
        if (code == EOI) {
            layout.complete = true;
            return layout;
        }
        if (code == 0x00 || code == 0x01 || is_restart_marker(code))
            continue;
        if (pos + 2 > n)
            return layout;
        const std::size_t length = big_endian(bytes, pos, 2);
        if (length < 2 || pos + length > n)
            return layout;
        if (is_frame_marker(code) && !layout.frame && length >= 7) {
            layout.frame
                = plausible_size(big_endian(bytes, pos + 5, 2), big_endian(bytes, pos + 3, 2));
            frame = jpeg_frame(bytes, pos, length);
            if (frame)
                for (const auto& component : frame->components)
                    layout.frame_blocks += frame->blocks_of(component);
        }
        if (code == SOS && frame)
            layout.block_visits += scan_blocks(*frame, bytes, pos, length);
        const std::size_t segment = pos;
        pos += length;
        if (code == SOS) {
            ++layout.scans;
            // Entropy-coded data: a 0xFF in it is always followed by 0x00 or a restart marker.
            // Only the 0xFF bytes need a look, and memchr finds them many bytes at a time: a
            // phone photo's megabytes are walked in a fraction of a millisecond.
            while (pos + 1 < n) {
                const auto* found = static_cast<const std::uint8_t*>(
                    std::memchr(bytes.data() + pos, MARKER, n - 1 - pos));
                if (found == nullptr) {
                    pos = n - 1;
                    break;
                }
                pos = static_cast<std::size_t>(found - bytes.data());
                if (bytes[pos + 1] != 0x00 && !is_restart_marker(bytes[pos + 1])
                    && bytes[pos + 1] != MARKER)
                    break;
                ++pos;
            }
            layout.scan_bytes += static_cast<long long>(pos - segment);
            if (pos + 1 >= n)
                return layout;
        }
    }
    return layout;
}

std::optional<cv::Size> jpeg_size(Bytes bytes)
{
    if (const auto jpeg = jpeg_layout(bytes))
        return jpeg->frame;
    return std::nullopt;
}

DeclaredPicture declared_jpeg(Bytes bytes)
{
    const auto jpeg = jpeg_layout(bytes);
    if (!jpeg || !jpeg->complete)
        throw ImageError(
            ImageProblem::damaged, "the JPEG data is incomplete (the file was cut short)");
    if (jpeg->scans > MOST_JPEG_SCANS)
        throw ImageError(ImageProblem::damaged,
            "the JPEG data holds " + std::to_string(jpeg->scans)
                + " scans, more than any camera or program writes: refused as damaged");
    DeclaredPicture declared;
    declared.size = jpeg->frame;
    // Colour (three bytes a pixel) on the colour route; the coefficients of a stream of several
    // scans besides.
    constexpr long long RGB = 3;
    declared.decoding_bytes_per_pixel = RGB;
    if (jpeg->scans > 1)
        declared.decoding_buffer_bytes = jpeg->frame_blocks * JPEG_BUFFERED_BYTES_PER_BLOCK;
    declared.block_passes = BlockPasses { jpeg->scans, jpeg->block_visits, jpeg->scan_bytes,
        MOST_JPEG_BLOCK_VISITS_PER_BYTE };
    return declared;
}

std::optional<int> jpeg_orientation(Bytes bytes)
{
    constexpr std::uint8_t APP1 = 0xE1;
    std::size_t at = 2;
    while (at + 4 <= bytes.size() && bytes[at] == MARKER) {
        const std::uint8_t code = bytes[at + 1];
        if (code == MARKER) {
            ++at; // a fill byte
            continue;
        }
        if (code == SOS)
            return std::nullopt;
        const std::size_t length = big_endian(bytes, at + 2, 2);
        if (length < 2 || at + 2 + length > bytes.size())
            return std::nullopt;
        const Bytes segment = bytes.subspan(at + 4, length - 2);
        if (code == APP1 && starts_with(segment, "Exif\0\0"sv))
            return orientation_in_exif(segment);
        at += 2 + length;
    }
    return std::nullopt;
}

} // namespace plumvera
