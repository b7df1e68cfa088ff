#include "files/image_header.h"

#include "byte_reading.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace plumvera {

using namespace std::string_view_literals;

namespace {

// Sizes beyond an int are as good as none: no decoder accepts them.
std::optional<cv::Size> size_of(long long width, long long height)
{
    constexpr long long LARGEST = 1LL << 30;
    if (width <= 0 || height <= 0 || width > LARGEST || height > LARGEST)
        return std::nullopt;
    return cv::Size(static_cast<int>(width), static_cast<int>(height));
}

std::optional<cv::Size> png_size(Bytes bytes)
{
    if (!starts_with(bytes, "\x89PNG\r\n\x1a\n"sv) || !starts_with(bytes, "IHDR"sv, 12)
        || bytes.size() < 24)
        return std::nullopt;
    return size_of(big_endian(bytes, 16, 4), big_endian(bytes, 20, 4));
}

std::optional<cv::Size> bmp_size(Bytes bytes)
{
    if (!starts_with(bytes, "BM"sv) || bytes.size() < 26)
        return std::nullopt;
    if (little_endian(bytes, 14, 4) == 12) // the old OS/2 header: 16-bit sizes
        return size_of(little_endian(bytes, 18, 2), little_endian(bytes, 20, 2));
    // A negative height stores the rows top-down.
    const auto height = static_cast<std::int32_t>(little_endian(bytes, 22, 4));
    return size_of(static_cast<std::int32_t>(little_endian(bytes, 18, 4)),
        std::llabs(static_cast<long long>(height)));
}

std::optional<cv::Size> webp_size(Bytes bytes)
{
    if (!starts_with(bytes, "RIFF"sv) || !starts_with(bytes, "WEBP"sv, 8) || bytes.size() < 30)
        return std::nullopt;
    if (starts_with(bytes, "VP8X"sv, 12))
        return size_of(little_endian(bytes, 24, 3) + 1LL, little_endian(bytes, 27, 3) + 1LL);
    if (starts_with(bytes, "VP8L"sv, 12) && bytes[20] == 0x2F) {
        const std::uint32_t packed = little_endian(bytes, 21, 4);
        return size_of((packed & 0x3FFF) + 1LL, ((packed >> 14) & 0x3FFF) + 1LL);
    }
    if (starts_with(bytes, "VP8 "sv, 12) && starts_with(bytes, "\x9d\x01\x2a"sv, 23))
        return size_of(little_endian(bytes, 26, 2) & 0x3FFF, little_endian(bytes, 28, 2) & 0x3FFF);
    return std::nullopt;
}

std::optional<cv::Size> tiff_size(Bytes bytes)
{
    const bool little = starts_with(bytes, "II*\0"sv);
    if (!little && !starts_with(bytes, "MM\0*"sv))
        return std::nullopt;
    const auto number = [&](std::size_t at, int size) {
        return little ? little_endian(bytes, at, size) : big_endian(bytes, at, size);
    };
    const std::size_t directory = bytes.size() >= 8 ? number(4, 4) : 0;
    if (directory == 0 || directory + 2 > bytes.size())
        return std::nullopt;
    constexpr int IMAGE_WIDTH = 256;
    constexpr int IMAGE_LENGTH = 257;
    constexpr int SHORT = 3;
    constexpr int LONG = 4;
    long long width = 0;
    long long height = 0;
    const std::size_t entries = number(directory, 2);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        if (entry + 12 > bytes.size())
            return std::nullopt;
        const std::uint32_t tag = number(entry, 2);
        const std::uint32_t type = number(entry + 2, 2);
        if ((tag != IMAGE_WIDTH && tag != IMAGE_LENGTH) || (type != SHORT && type != LONG))
            continue;
        const long long value = type == SHORT ? number(entry + 8, 2) : number(entry + 8, 4);
        (tag == IMAGE_WIDTH ? width : height) = value;
    }
    return size_of(width, height);
}

// PBM, PGM and PPM: "P1" to "P6", then width and height as decimal text, with blanks and
// comments between.
std::optional<cv::Size> pnm_size(Bytes bytes)
{
    if (bytes.size() < 3 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '6')
        return std::nullopt;
    std::size_t at = 2;
    long long numbers[2] = { 0, 0 };
    for (long long& number : numbers) {
        while (at < bytes.size() && (std::isspace(bytes[at]) || bytes[at] == '#')) {
            if (bytes[at] == '#')
                while (at < bytes.size() && bytes[at] != '\n')
                    ++at;
            else
                ++at;
        }
        if (at >= bytes.size() || !std::isdigit(bytes[at]))
            return std::nullopt;
        for (; at < bytes.size() && std::isdigit(bytes[at]) && number <= (1LL << 31); ++at)
            number = number * 10 + (bytes[at] - '0');
    }
    return size_of(numbers[0], numbers[1]);
}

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

} // namespace

std::optional<JpegLayout> jpeg_layout(Bytes bytes)
{
    const std::size_t n = bytes.size();
    if (n < 2 || bytes[0] != MARKER || bytes[1] != SOI)
        return std::nullopt;
    JpegLayout layout;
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
        if (is_frame_marker(code) && !layout.frame && length >= 7)
            layout.frame = size_of(big_endian(bytes, pos + 5, 2), big_endian(bytes, pos + 3, 2));
        pos += length;
        if (code == SOS) {
            ++layout.scans;
            // Entropy-coded data: a 0xFF in it is always followed by 0x00 or a restart marker.
            while (pos + 1 < n) {
                if (bytes[pos] == MARKER && bytes[pos + 1] != 0x00
                    && !is_restart_marker(bytes[pos + 1]) && bytes[pos + 1] != MARKER)
                    break;
                ++pos;
            }
            if (pos + 1 >= n)
                return layout;
        }
    }
    return layout;
}

bool is_truncated_jpeg(Bytes bytes)
{
    const auto layout = jpeg_layout(bytes);
    return layout && !layout->complete;
}

std::optional<cv::Size> declared_size(Bytes bytes)
{
    if (const auto jpeg = jpeg_layout(bytes))
        return jpeg->frame;
    for (auto reader : { png_size, bmp_size, webp_size, tiff_size, pnm_size })
        if (const auto size = reader(bytes))
            return size;
    return std::nullopt;
}

} // namespace plumvera
