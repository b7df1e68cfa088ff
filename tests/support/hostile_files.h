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

} // namespace plumvera::testing
