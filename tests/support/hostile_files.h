#pragma once

#include <cstdint>
#include <string>

namespace plumvera::testing {

// The header of a 24-bit BMP claiming the given size, followed by a few bytes of pixels.
inline std::string bmp_header_claiming(int width, int height)
{
    std::string bytes(54, '\0');
    auto put32 = [&](int at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 54 + 16);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    bytes[26] = 1; // planes
    bytes[28] = 24; // bits per pixel
    return bytes + std::string(16, '\x7f');
}

// A PNG of one-bit pixels whose header claims the given size, with a few bytes of data.
inline std::string png_header_claiming(std::uint32_t width, std::uint32_t height)
{
    auto big = [](std::uint32_t value) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>((value >> (8 * (3 - i))) & 0xFF);
        return bytes;
    };
    return std::string("\x89PNG\r\n\x1a\n", 8) + big(13) + "IHDR" + big(width) + big(height)
        + std::string("\x01\x00\x00\x00\x00", 5) + big(0) + big(16) + "IDAT" + std::string(16, '\0')
        + big(0) + big(0) + "IEND" + big(0);
}

// A lossless WebP of 34 bytes whose header claims the given size (at most 16384 each way).
inline std::string webp_header_claiming(std::uint32_t width, std::uint32_t height)
{
    auto little = [](std::uint32_t value) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    const std::uint32_t packed = (width - 1) | ((height - 1) << 14);
    return "RIFF" + little(26) + "WEBP" + "VP8L" + little(14) + "\x2f" + little(packed)
        + std::string(9, '\0');
}

// A JPEG with extra copies of its last scan (header and data) before its end marker: each one
// another pass over the whole picture for the decoder.
inline std::string jpeg_with_scans(const std::string& jpeg, int extra)
{
    const std::size_t last_scan = jpeg.rfind("\xff\xda");
    const std::size_t end = jpeg.rfind("\xff\xd9");
    std::string scan = jpeg.substr(last_scan, end - last_scan);
    std::string out = jpeg.substr(0, end);
    for (int i = 0; i < extra; ++i)
        out += scan;
    return out + jpeg.substr(end);
}

} // namespace plumvera::testing
