#pragma once

#include "portable-core/decoderkernels/h264common/H2SliceContext.h"

// Where the single-pass kernels keep the CABAC tables: the state rows and
// the 460 context variables of H2SliceContext.
struct H2CabacSingleForm {
    using Context = H2SliceContext;
    static const H2CabacStateRow* StateRows(const H2SliceContext& context) { return context.mCabacStateRows; }
    static uint8_t* Contexts(H2SliceContext& context) { return context.mCabacContexts; }
};
