#pragma once

#include "portable-core/decoderkernels/h264common/H2CabacStateRow.h"
#include "portable-core/decoderkernels/h264common/H2KernelContext.h"

// Where the front-end kernels keep the CABAC tables: the transition rows and,
// right behind them, the context variables of H2KernelContext.
struct H2CabacFrontForm {
    using Context = H2KernelContext;
    static const H2CabacStateRow* StateRows(const H2KernelContext& context)
    {
        return reinterpret_cast<const H2CabacStateRow*>(context.cabacTransitions);
    }
    static uint8_t* Contexts(H2KernelContext& context) { return context.cabacStates; }
};
