// Rows of gray levels looked up through a 256-entry level map. The plain loop runs everywhere;
// on x86-64 the processor's widest table instructions are picked once, at the first row:
//   AVX-512 VBMI: two 128-byte permutes and a blend on the top bit, 64 levels at a time;
//   AVX2: sixteen 16-byte shuffles, 32 levels at a time (see look_up_levels_avx2).
// All give the same bytes as the plain loop.
#include "tone/level_lookup.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PLUMVERA_TABLE_INSTRUCTIONS 1
#include <immintrin.h>
#endif

namespace plumvera {

void look_up_levels_plainly(
    const std::uint8_t* src, std::uint8_t* dst, int count, const LevelMap& map)
{
    const std::uint8_t* table = map.data();
    int x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Eight looked-up levels stored as one word: a store for each level bounded the loop at
        // a pixel a cycle, and its speed swung by a third with where the loop fell in the code.
        for (; x + 8 <= count; x += 8) {
            std::uint64_t word = 0;
            for (int i = 0; i < 8; ++i)
                word |= std::uint64_t { table[src[x + i]] } << (8 * i);
            std::memcpy(dst + x, &word, sizeof word);
        }
    }
    for (; x < count; ++x)
        dst[x] = table[src[x]];
}

#ifdef PLUMVERA_TABLE_INSTRUCTIONS

namespace {

constexpr int SIXTEENTHS = 16;

// A shuffle looks up 16 bytes and gives 0 where the index has its top bit set. The low half of
// the map (levels 0-127) is eight sixteenths; shuffling with the level less 16 i through the
// difference (XOR) of sixteenth i and i - 1 leaves, XOR-ed together, exactly sixteenth k for a
// level in sixteenth k: the terms past k see a negative index and give 0. The high half is the
// same with the top bit flipped, and the level's own top bit picks between the two.
__attribute__((target("avx2"))) void look_up_levels_avx2(
    const std::uint8_t* src, std::uint8_t* dst, int count, const LevelMap& map)
{
    __m256i differences[SIXTEENTHS];
    for (int i = 0; i < SIXTEENTHS; ++i) {
        __m128i part = _mm_loadu_si128(reinterpret_cast<const __m128i*>(map.data() + 16 * i));
        if (i % 8 != 0)
            part = _mm_xor_si128(
                part, _mm_loadu_si128(reinterpret_cast<const __m128i*>(map.data() + 16 * (i - 1))));
        differences[i] = _mm256_broadcastsi128_si256(part);
    }
    const __m256i sixteen = _mm256_set1_epi8(16);
    const __m256i top_bit = _mm256_set1_epi8(static_cast<char>(0x80));
    int x = 0;
    for (; x + 32 <= count; x += 32) {
        const __m256i levels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
        __m256i low_index = levels;
        __m256i high_index = _mm256_xor_si256(levels, top_bit);
        __m256i low = _mm256_shuffle_epi8(differences[0], low_index);
        __m256i high = _mm256_shuffle_epi8(differences[8], high_index);
        for (int i = 1; i < 8; ++i) {
            low_index = _mm256_sub_epi8(low_index, sixteen);
            high_index = _mm256_sub_epi8(high_index, sixteen);
            low = _mm256_xor_si256(low, _mm256_shuffle_epi8(differences[i], low_index));
            high = _mm256_xor_si256(high, _mm256_shuffle_epi8(differences[8 + i], high_index));
        }
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(dst + x), _mm256_blendv_epi8(low, high, levels));
    }
    look_up_levels_plainly(src + x, dst + x, count - x, map);
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void look_up_levels_avx512(
    const std::uint8_t* src, std::uint8_t* dst, int count, const LevelMap& map)
{
    const __m512i first = _mm512_loadu_si512(map.data());
    const __m512i second = _mm512_loadu_si512(map.data() + 64);
    const __m512i third = _mm512_loadu_si512(map.data() + 128);
    const __m512i fourth = _mm512_loadu_si512(map.data() + 192);
    for (int x = 0; x < count; x += 64) {
        const int left = count - x;
        const __mmask64 lanes = left >= 64 ? ~__mmask64 { 0 } : (__mmask64 { 1 } << left) - 1;
        const __m512i levels = _mm512_maskz_loadu_epi8(lanes, src + x);
        const __m512i low = _mm512_permutex2var_epi8(first, levels, second);
        const __m512i high = _mm512_permutex2var_epi8(third, levels, fourth);
        _mm512_mask_storeu_epi8(
            dst + x, lanes, _mm512_mask_blend_epi8(_mm512_movepi8_mask(levels), low, high));
    }
}

} // namespace

std::vector<LevelLookup> level_lookups()
{
    std::vector<LevelLookup> lookups { { "plain", look_up_levels_plainly } };
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        lookups.push_back({ "avx2", look_up_levels_avx2 });
    if (__builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw"))
        lookups.push_back({ "avx512vbmi", look_up_levels_avx512 });
    return lookups;
}

#else

std::vector<LevelLookup> level_lookups()
{
    return { { "plain", look_up_levels_plainly } };
}

#endif

void look_up_levels(const std::uint8_t* src, std::uint8_t* dst, int count, const LevelMap& map)
{
    static const LevelLookup::Function fastest = level_lookups().back().run;
    fastest(src, dst, count, map);
}

} // namespace plumvera
