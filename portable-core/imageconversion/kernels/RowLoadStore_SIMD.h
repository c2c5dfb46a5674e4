#pragma once

// The 128-bit loads and stores of the repacking and colour-matrix rows.
// Internal linkage, as the row bodies that include it: each SIMD file gets
// its own copy built for its own instruction set. Include it only from the
// row bodies.
//
// Loads are unaligned; stores non-temporal only where asked (the caller
// checks the alignment).
#include <emmintrin.h>

#include <cstdint>

namespace {

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

inline void Store(uint8_t* out, __m128i value, bool stream)
{
    if (stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out), value);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), value);
}
inline void Store8(uint8_t* out, __m128i value) { _mm_storel_epi64(reinterpret_cast<__m128i*>(out), value); }

}  // namespace
