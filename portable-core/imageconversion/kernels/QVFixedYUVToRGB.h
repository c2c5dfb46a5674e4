#pragma once

#include <cstdint>

#include "portable-core/imageconversion/kernels/QVFixedYUVToRGBConstants.h"

// The fixed BT.601 arithmetic of one pixel, the scalar form every SIMD
// variant reproduces bit for bit. Included only by code built for the
// baseline instruction set (the reference rows and tests).
namespace QVFixedYUVToRGB {

// The upper half of the 32-bit product of two signed 16-bit values, floored.
inline int32_t MulHigh(int32_t a, int32_t c) { return (a * c) >> 16; }

// The chroma terms of one sample pair, shared by every pixel it serves.
struct ChromaTerms {
    int32_t r;
    int32_t g;
    int32_t b;
};

inline ChromaTerms MakeChromaTerms(uint8_t u, uint8_t v)
{
    return {2 * MulHigh(128 * v, kCrToR) + kOffsetR,
            2 * MulHigh(128 * u, kCbToG) + 2 * MulHigh(128 * v, kCrToG) + kOffsetG,
            2 * MulHigh(128 * u, kCbToB) + kOffsetB};
}

inline int32_t LumaTerm(uint8_t y) { return 2 * MulHigh(128 * y, kLumaGain); }

inline uint8_t Clamp255(int32_t value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

// One channel from its sum (arithmetic shift, floor).
inline uint8_t Channel(int32_t sum) { return Clamp255(sum >> kSumShift); }

// One channel of the line blend of two rows' sums.
inline uint8_t BlendChannel(int32_t sumA, int32_t sumB)
{
    const int32_t qA = MulHigh(2 * MulHigh(sumA, kBlendScale), kBlendWeight);
    const int32_t qB = MulHigh(2 * MulHigh(sumB, kBlendScale), kBlendWeight);
    return Clamp255(2 * (qA + qB));
}

// Averages of two samples round up.
inline uint8_t Average(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b + 1) >> 1); }

}  // namespace QVFixedYUVToRGB
