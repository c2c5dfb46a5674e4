#pragma once

// Included only by the files built for SSSE3 or above.
#include "portable-core/decoderkernels/h264back/H2LowpassEdgeRules.h"

#include <tmmintrin.h>

#include <cstdint>

namespace {  // Internal linkage: each instruction set's files keep their own copy.

// Loads one window row of Width (8 or 16) bytes and, at a picture edge,
// repeats the edge byte the way H2LowpassEdgeSource says: by one byte shuffle,
// or byte by byte through a small aligned copy.
template <int Width, H2LowpassEdge Edge>
class H2LowpassEdgeLoadSsse3 {
public:
    explicit H2LowpassEdgeLoadSsse3(uint32_t info)
    {
        if constexpr (Edge != H2LowpassEdge::Plain) {
            for (int i = 0; i < 16; ++i)
                mOrder[i] = uint8_t(H2LowpassEdgeSource(i, info, Width));
            mShuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(mOrder));
        }
    }

    __m128i operator()(const uint8_t* at) const
    {
        __m128i bytes = Width == 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(at))
                                    : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
        if constexpr (Edge == H2LowpassEdge::Shuffle) {
            bytes = _mm_shuffle_epi8(bytes, mShuffle);
        } else if constexpr (Edge == H2LowpassEdge::Bytewise) {
            alignas(16) uint8_t loaded[16];
            alignas(16) uint8_t reordered[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(loaded), bytes);
            for (int i = 0; i < 16; ++i)
                reordered[i] = loaded[mOrder[i]];
            bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(reordered));
        }
        return bytes;
    }

private:
    alignas(16) uint8_t mOrder[16];
    __m128i mShuffle = _mm_setzero_si128();
};

}  // namespace
