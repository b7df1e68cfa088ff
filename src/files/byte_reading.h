#pragma once

// Reading the numbers and signatures of a file's headers, bounds checked by the callers.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace plumvera {

using Bytes = std::span<const std::uint8_t>;

inline std::uint32_t big_endian(Bytes bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

inline std::uint32_t little_endian(Bytes bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// Prefixes are written as "..."sv literals: several hold a zero byte.
inline bool starts_with(Bytes bytes, std::string_view prefix, std::size_t at = 0)
{
    return bytes.size() >= at + prefix.size()
        && std::equal(prefix.begin(), prefix.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
            [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

} // namespace plumvera
