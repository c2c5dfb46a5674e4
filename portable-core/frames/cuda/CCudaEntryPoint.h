#pragma once

#include <cstdint>

// One driver function of the CUDA library's table: the plain form, the "_v2"
// form (only functions with one), and the API version from which "_v2"
// applies (3020; 2000 for cuCtxGetApiVersion; 0 for the rest).
struct CCudaEntryPoint {
    using Function = void (*)();

    Function entry = nullptr;
    Function entry_v2 = nullptr;
    int32_t version = 0;

    // The "_v2" form when there is one, else the plain one.
    Function Preferred() const { return entry_v2 ? entry_v2 : entry; }
};
