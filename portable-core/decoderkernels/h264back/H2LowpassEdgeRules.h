#pragma once

#include <cstdint>

// The edge rules shared by every interpolation kernel, scalar and vector
// forms alike (internal linkage, so each form keeps its own copy).

// How a kernel set treats the horizontal picture edge.
enum class H2LowpassEdge { Plain, Shuffle, Bytewise };

// The vertical counter base: v + bias, plus the top offset when v is not
// negative (luma: 16 and 2^31 - 48; chroma: 8 and 2^31 - 24), wrapping in 32
// bits.
static inline int32_t H2LowpassVerticalBase(uint32_t info, int32_t bias, uint32_t topOffset)
{
    const int32_t v = int16_t(uint16_t(info >> 16));
    uint32_t base = uint32_t(v) + uint32_t(bias);
    if (v >= 0)
        base += topOffset;
    return int32_t(base);
}

inline constexpr int32_t kH2LowpassLumaBias = 16;
inline constexpr uint32_t kH2LowpassLumaTop = 0x7FFFFFD0u;  // 2^31 - 48
inline constexpr int32_t kH2LowpassChromaBias = 8;
inline constexpr uint32_t kH2LowpassChromaTop = 0x7FFFFFE8u;  // 2^31 - 24

// The step from block row j to row j + 1: one stride while base + j is
// negative, none once the counter has reached the picture edge.
static inline intptr_t H2LowpassRowStep(int32_t base, int32_t j, int32_t stride)
{
    return int32_t(uint32_t(base) + uint32_t(j)) < 0 ? intptr_t(stride) : 0;
}

// The loaded byte that replaces byte i of a window row `width` bytes wide:
// left edge (s = 0) max(i, m), right edge (s = 1) min(i, m), modulo width.
static inline int H2LowpassEdgeSource(int i, uint32_t info, int width)
{
    const int m = int((info >> 12) & 15);
    const int index = (info & (1u << 11)) ? (i < m ? i : m) : (i > m ? i : m);
    return index % width;
}
