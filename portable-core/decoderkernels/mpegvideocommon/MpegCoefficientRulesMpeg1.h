#pragma once

#include "portable-core/decoderkernels/common/KernelBitCursor.h"

#include <cstdint>

// The coefficient rules of ISO/IEC 11172-2 as the slice core applies them:
// the 8-bit escape level with its 16-bit long form, dequantised magnitudes
// made odd and saturated to 2047 before the sign (so -2048 becomes -2047),
// no mismatch control; intra slices read no motion vectors. P and B slices
// read vectors by the plain syntax: no field select, no dmvector unless the
// picture's vector mode word asks for one, no concealment vectors, and a
// macroblock whose prediction bits are set is reconstructed unpredicted.
struct MpegCoefficientRulesMpeg1 {
    static constexpr bool kMismatchControl = false;
    static constexpr bool kIntraSliceVectors = false;
    static constexpr bool kPlainMotionSyntax = true;

    // After the six escape bits: a 6-bit run, an 8-bit two's-complement level
    // L and, when L is 0 or -128, a further byte B giving 2L + B.
    [[gnu::always_inline]] static inline void ReadEscape(const uint8_t* data, int32_t& position, uint32_t& run,
                                                         uint32_t& magnitude, bool& negative)
    {
        const uint32_t window = KernelBitWindow32(data, position);
        run = window >> 26;
        int32_t level = int32_t(window << 6) >> 24;
        if (level == 0 || level == -128) {
            level = 2 * level + int32_t((window >> 10) & 0xFFu);
            position += 22;
        } else {
            position += 14;
        }
        negative = level < 0;
        magnitude = uint32_t(negative ? -level : level);
    }

    // The dequantised magnitude: intra (m Q W) >> 4, non-intra ((2m + 1) Q W) >> 5,
    // an even non-zero value less one, then at most 2047.
    [[gnu::always_inline]] static inline int32_t Dequantise(bool intra, uint32_t magnitude, int32_t quantiserScale,
                                                            uint32_t weight)
    {
        int64_t x = intra ? (int64_t(magnitude) * quantiserScale * weight) >> 4
                          : (int64_t(2 * magnitude + 1) * quantiserScale * weight) >> 5;
        // Without a branch, whose outcome follows the data.
        x = ((x - 1) | 1) & -int64_t(x != 0);
        return int32_t(x < 2047 ? x : 2047);
    }
};
