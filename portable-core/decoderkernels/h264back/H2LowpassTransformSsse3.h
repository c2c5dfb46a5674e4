#pragma once

// Included only by the file built for SSSE3.
#include "portable-core/decoderkernels/h264back/H2LowpassTransformParams.h"
#include "portable-core/decoderkernels/h264common/H2Transform8x8Sse2.h"

#include <tmmintrin.h>

// The vector form of the 8x8 inverse transform: the block stays in eight
// registers; each pass transposes it and runs the butterfly lane by lane in
// wrapping 16-bit arithmetic.
static inline void H2LowpassTransformSsse3(const H2LowpassTransformParams* params)
{
    __m128i block[8];
    for (int i = 0; i < 8; ++i)
        block[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(params->transformIn + 8 * i));
    H2Transpose8x8Sse2(block);
    H2Butterfly8Sse2(block);
    H2Transpose8x8Sse2(block);
    H2Butterfly8Sse2(block);
    for (int i = 0; i < 8; ++i)
        _mm_store_si128(reinterpret_cast<__m128i*>(params->transformOut + 8 * i), block[i]);
}
