#pragma once

#include "portable-core/decoderkernels/common/KernelBitCursor.h"

#include <cstdint>

// The coefficient rules of ISO/IEC 13818-2 as the slice core applies them:
// a 12-bit escape level, dequantised magnitudes saturated to 2047 before
// the sign (so -2048 becomes -2047), the intra DC left unsaturated, and
// mismatch control on element 63.
struct MpegCoefficientRulesMpeg2 {
    static constexpr bool kMismatchControl = true;
    static constexpr bool kIntraSliceVectors = true;  // concealment and coded vectors are read and dropped
    static constexpr bool kPlainMotionSyntax = false;  // field select, dual prime, concealment vectors

    // After the six escape bits: a 6-bit run and a 12-bit two's-complement level.
    [[gnu::always_inline]] static inline void ReadEscape(const uint8_t* data, int32_t& position, uint32_t& run,
                                                         uint32_t& magnitude, bool& negative)
    {
        const uint32_t window = KernelBitWindow32(data, position);
        run = window >> 26;
        const int32_t level = int32_t(window << 6) >> 20;
        negative = level < 0;
        magnitude = uint32_t(negative ? -level : level);
        position += 18;
    }

    // The dequantised magnitude: intra (m Q W) >> 4, non-intra ((2m + 1) Q W) >> 5,
    // then at most 2047. A quantiser outside its range stays without overflow.
    [[gnu::always_inline]] static inline int32_t Dequantise(bool intra, uint32_t magnitude, int32_t quantiserScale,
                                                            uint32_t weight)
    {
        const int64_t product = intra ? (int64_t(magnitude) * quantiserScale * weight) >> 4
                                      : (int64_t(2 * magnitude + 1) * quantiserScale * weight) >> 5;
        return int32_t(product < 2047 ? product : 2047);
    }
};
