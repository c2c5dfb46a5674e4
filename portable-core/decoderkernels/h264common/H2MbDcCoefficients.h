#pragma once

#include <cstdint>

// The DC levels of a macroblock: Intra_16x16 luma DC 0..15 (column-major),
// chroma DC 16..23 (Cb0, Cb1, Cr0, Cr1, Cb2, Cb3, Cr2, Cr3). After the DC
// transforms value b is the DC of luma block b, 16..19 those of the Cb blocks
// and 20..23 those of the Cr blocks.
struct H2MbDcCoefficients {
    int16_t mValues[24];
};
static_assert(sizeof(H2MbDcCoefficients) == 48);
