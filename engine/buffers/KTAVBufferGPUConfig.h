#pragma once

#include <cstdint>

// Describes a GPU storage; the GPU pools reuse buffers under this key.
struct KTAVBufferGPUConfig {
    // 1 is the platform's default; type 2 takes 8 bytes a pixel, every
    // other type 4.
    enum GPUBufferType : int32_t {
        GPUBufferTypeDefault = 1,
        GPUBufferTypeWide = 2,
    };

    uint64_t mGPUID = 0;
    GPUBufferType mBufferType = GPUBufferTypeDefault;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    // Optional bytes to fill the new buffer with; borrowed.
    const uint8_t* mSourceBytes = nullptr;
    int64_t mSourceSize = 0;
};
