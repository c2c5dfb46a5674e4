#pragma once

#include <cstdint>

// The identity of a resource of an external device: its kind and handle,
// printed as "%d/%p".
struct CInteropCudaResourceSpec {
    int32_t mKind = 0;
    void* mHandle = nullptr;
};
