#pragma once

#include "portable-core/decoderkernels/h264common/H2SliceContext.h"

// The back end's interpolation kernels (each picking its vector form by the
// CPU) as interpolation functions of the single-pass kernels: both read the
// same 32-byte prediction block and write the same rows.
class CH2SingleLowpassInterp {
public:
    static const H2InterpFunction* Luma();    // 32 entries: 16 positions plain, then edge
    static const H2InterpFunction* Chroma();  // 8 entries: 4 kinds plain, then edge
};
