#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cuda/cuda.h"

// One side of a 2-D plane copy: where the plane lies (host memory, device
// memory or an array), its pitch and the extent; a copy takes its extent from
// the source side.
struct CCudaPlaneCopyDesc {
    size_t xInBytes = 0;
    size_t y = 0;
    int32_t memoryType = CU_MEMORYTYPE_HOST;
    void* host = nullptr;
    CUdeviceptr device = 0;
    CUarray array = nullptr;
    size_t pitch = 0;
    size_t widthInBytes = 0;
    size_t height = 0;
};
