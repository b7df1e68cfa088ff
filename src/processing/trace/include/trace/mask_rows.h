#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plumvera {

// Rows of a mask as bits, one per pixel, 64 to a word, with a bit of paper before the first pixel
// and paper after the last: bit x + 1 is pixel x. Passes over a mask's rows in this form look at
// 64 pixels at once.

// The words a row of this many pixels takes, its paper on both sides included, and a word of
// paper more, so that a word's right neighbour can always be read.
inline std::size_t words_for(int width)
{
    return static_cast<std::size_t>(width + 2 + 63) / 64 + 1;
}

// Word w of a row's bits with each pixel's left or right neighbour in its place, across the words.
inline std::uint64_t left_neighbours(const std::vector<std::uint64_t>& bits, std::size_t w)
{
    return (bits[w] << 1) | (w > 0 ? bits[w - 1] >> 63 : 0);
}

inline std::uint64_t right_neighbours(const std::vector<std::uint64_t>& bits, std::size_t w)
{
    return (bits[w] >> 1) | (bits[w + 1] << 63);
}

// A row of a mask as bits, set for ink (not zero), into words_for(width) words.
void row_bits(const std::uint8_t* row, int width, std::vector<std::uint64_t>& bits);

// A row of a gray picture as bits, set where its level is below the given one.
void row_bits_below(
    const std::uint8_t* row, int width, int level, std::vector<std::uint64_t>& bits);

} // namespace plumvera
