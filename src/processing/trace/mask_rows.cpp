// Sixteen pixels at a time with SSE2, which every x86-64 processor has, four such masks joined
// into a word of 64 before it is stored; the remainder, and other processors, a pixel at a time.
#include "trace/mask_rows.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace plumvera {

namespace {

// Sets the bits of pixels x to x + 15 from a chunk of 16 bits, the first pixel lowest.
[[maybe_unused]] void put_sixteen(std::vector<std::uint64_t>& bits, int x, std::uint64_t chunk)
{
    const int bit = x + 1;
    bits[static_cast<std::size_t>(bit / 64)] |= chunk << (bit % 64);
    if (bit % 64 > 64 - 16)
        bits[static_cast<std::size_t>(bit / 64 + 1)] |= chunk >> (64 - bit % 64);
}

// Sets the bits of pixels x to x + 63, x a multiple of 64, from a word, the first pixel lowest:
// pixel x is bit 1 of its word, for the paper before the row.
[[maybe_unused]] void put_sixty_four(std::vector<std::uint64_t>& bits, int x, std::uint64_t word)
{
    const auto index = static_cast<std::size_t>(x / 64);
    bits[index] |= word << 1;
    bits[index + 1] |= word >> 63;
}

#ifdef __SSE2__
// The 64 pixels from x on as a word, each pixel's bit from a byte mask of 16 pixels at a time.
template <typename Mask> std::uint64_t sixty_four(const std::uint8_t* row, int x, Mask mask)
{
    std::uint64_t word = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i pixels
            = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 16 * part));
        word |= std::uint64_t { static_cast<unsigned>(_mm_movemask_epi8(mask(pixels))) }
            << (16 * part);
    }
    return word;
}
#endif

void put_one(std::vector<std::uint64_t>& bits, int x)
{
    bits[static_cast<std::size_t>((x + 1) / 64)] |= std::uint64_t { 1 } << ((x + 1) % 64);
}

} // namespace

void row_bits(const std::uint8_t* row, int width, std::vector<std::uint64_t>& bits)
{
    std::fill(bits.begin(), bits.end(), 0);
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const auto is_paper = [&](__m128i pixels) { return _mm_cmpeq_epi8(pixels, zero); };
    for (; x + 64 <= width; x += 64)
        put_sixty_four(bits, x, ~sixty_four(row, x, is_paper));
    for (; x + 16 <= width; x += 16) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const auto paper = static_cast<unsigned>(_mm_movemask_epi8(is_paper(pixels)));
        put_sixteen(bits, x, ~paper & 0xFFFFu);
    }
#endif
    for (; x < width; ++x)
        if (row[x] != 0)
            put_one(bits, x);
}

void row_bits_below(const std::uint8_t* row, int width, int level, std::vector<std::uint64_t>& bits)
{
    std::fill(bits.begin(), bits.end(), 0);
    int x = 0;
#ifdef __SSE2__
    if (level >= 0 && level <= 255) {
        // SSE2 compares signed bytes: both sides shifted by 128 keep their order.
        const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80));
        const __m128i limit = _mm_set1_epi8(static_cast<char>(level ^ 0x80));
        const auto below
            = [&](__m128i pixels) { return _mm_cmplt_epi8(_mm_xor_si128(pixels, shift), limit); };
        for (; x + 64 <= width; x += 64)
            put_sixty_four(bits, x, sixty_four(row, x, below));
        for (; x + 16 <= width; x += 16) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            put_sixteen(bits, x, static_cast<unsigned>(_mm_movemask_epi8(below(pixels))));
        }
    }
#endif
    for (; x < width; ++x)
        if (row[x] < level)
            put_one(bits, x);
}

} // namespace plumvera
