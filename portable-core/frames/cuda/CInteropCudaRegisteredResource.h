#pragma once

#include <cstdint>

// One external resource registered with an interop device, a node of the
// device's list.
struct CInteropCudaRegisteredResource {
    CInteropCudaRegisteredResource* mNext = nullptr;
    int32_t mKind = 0;
    void* mHandle = nullptr;
};
