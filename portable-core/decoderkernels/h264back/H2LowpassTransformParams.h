#pragma once

#include <cstdint>

// The argument of the 8x8 inverse transform: where the 64 results go and the
// 64 scaled coefficients, both row-major and 16-byte aligned. The two may be
// the same array.
struct H2LowpassTransformParams {
    int16_t* transformOut;
    const int16_t* transformIn;
};
static_assert(sizeof(H2LowpassTransformParams) == 16);
