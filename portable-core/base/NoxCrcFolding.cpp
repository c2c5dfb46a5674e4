// CRC-32/MPEG-2 by carry-less multiplication (built with -mpclmul -mssse3, see
// CMakeLists.txt; only called where Crc32Mpeg2CanFold holds).
//
// The message is read as one polynomial, its first bit the highest power. In
// 16-byte blocks, byte-reversed so that the first byte is the top of a
// 128-bit value, a block X that lies d bits ahead of a later block is moved
// onto it as X_hi * (x^(d+64) mod P) + X_lo * (x^d mod P): congruent modulo P,
// so the CRC is unchanged. Four blocks are folded 64 bytes at a time; what
// remains, one block and fewer than 16 bytes, goes to the table loop. The
// start value enters as an XOR into the first four bytes.
#include "portable-core/base/NoxCrcKernels.h"

#include <immintrin.h>

namespace {

// x^n modulo P = x^32 + 0x04C11DB7.
constexpr uint64_t PowerModP(unsigned n)
{
    uint32_t r = 1;
    for (unsigned i = 0; i < n; ++i)
        r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    return r;
}

// The high constant multiplies the high half of a block, the low one the low half.
constexpr uint64_t kFold512High = PowerModP(512 + 64);
constexpr uint64_t kFold512Low = PowerModP(512);
constexpr uint64_t kFold128High = PowerModP(128 + 64);
constexpr uint64_t kFold128Low = PowerModP(128);

inline __m128i Reversed(__m128i value)
{
    const __m128i order = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm_shuffle_epi8(value, order);
}

inline __m128i LoadBlock(const uint8_t* p)
{
    return Reversed(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// block moved d bits ahead (by its constants) and added to next.
inline __m128i Fold(__m128i block, __m128i constants, __m128i next)
{
    const __m128i high = _mm_clmulepi64_si128(block, constants, 0x11);
    const __m128i low = _mm_clmulepi64_si128(block, constants, 0x00);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

} // namespace

uint32_t Crc32Mpeg2Folding(const uint8_t* data, size_t length, uint32_t crc)
{
    if (length < 64)
        return Crc32Mpeg2Slicing8(data, length, crc);
    const __m128i fold512 = _mm_set_epi64x(static_cast<long long>(kFold512High), static_cast<long long>(kFold512Low));
    const __m128i fold128 = _mm_set_epi64x(static_cast<long long>(kFold128High), static_cast<long long>(kFold128Low));
    __m128i a0 = _mm_xor_si128(LoadBlock(data), _mm_set_epi32(static_cast<int>(crc), 0, 0, 0));
    __m128i a1 = LoadBlock(data + 16);
    __m128i a2 = LoadBlock(data + 32);
    __m128i a3 = LoadBlock(data + 48);
    data += 64;
    length -= 64;
    for (; length >= 64; data += 64, length -= 64) {
        a0 = Fold(a0, fold512, LoadBlock(data));
        a1 = Fold(a1, fold512, LoadBlock(data + 16));
        a2 = Fold(a2, fold512, LoadBlock(data + 32));
        a3 = Fold(a3, fold512, LoadBlock(data + 48));
    }
    __m128i rest = Fold(Fold(Fold(a0, fold128, a1), fold128, a2), fold128, a3);
    for (; length >= 16; data += 16, length -= 16)
        rest = Fold(rest, fold128, LoadBlock(data));
    alignas(16) uint8_t last[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), Reversed(rest));
    return Crc32Mpeg2Slicing8(data, length, Crc32Mpeg2Slicing8(last, sizeof last, 0));
}
