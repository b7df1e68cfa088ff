#pragma once

// Walking UTF-8 text one code point at a time.

#include <cstddef>
#include <string_view>

namespace plumvera {

struct CodePoint
{
    char32_t value;
    bool whole; // false for a byte that starts no whole sequence: its value is the byte
};

// The code point at `at`, which moves past it.
inline CodePoint next_code_point(std::string_view text, std::size_t& at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    if (first < 0x80) {
        ++at;
        return { first, true };
    }
    const std::size_t length = (first >> 5) == 0x6 ? 2
        : (first >> 4) == 0xE                      ? 3
        : (first >> 3) == 0x1E                     ? 4
                                                   : 0;
    bool whole = length > 0 && at + length <= text.size();
    for (std::size_t i = 1; whole && i < length; ++i)
        whole = (byte(at + i) & 0xC0) == 0x80;
    if (!whole) {
        ++at;
        return { first, false };
    }
    char32_t point = first & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        point = (point << 6) | (byte(at + i) & 0x3F);
    at += length;
    return { point, true };
}

} // namespace plumvera
