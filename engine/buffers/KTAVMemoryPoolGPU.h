#pragma once

#include "engine/buffers/KTAVBufferGPUConfig.h"
#include "engine/buffers/KTAVMemoryPool.h"

#include <cstdint>
#include <string>

class Metal_GPUBuffer;

// The pool of GPU buffers of one GPU. A buffer is reused by a request of the
// same GPU, buffer type and size, provided it was not made from source bytes.
class KTAVMemoryPoolGPU : public KTAVMemoryPool<Metal_GPUBuffer*, KTAVBufferGPUConfig> {
public:
    KTAVMemoryPoolGPU(const std::string& name, int32_t maxEntryCount, uint64_t sizeLimit, uint64_t gpuID);
    ~KTAVMemoryPoolGPU() override;

    // width x height x 4 of every entry (32-bit products), in whole MiB.
    int64_t GetTotalSizeMB() override;

    uint64_t GetGPUID() const { return mGPUID; }

    // Empties the block (ReleaseContent) before it goes back, so that a free
    // block keeps no capture or decoder picture alive.
    void Release(Metal_GPUBuffer* buffer) override;

protected:
    // Drops an attached pixel buffer.
    virtual void ReleaseContent(Metal_GPUBuffer* buffer);
    // The GPU object of mGPUID, reached through the GPU manager on each call,
    // serves these hooks; while none can be had they allocate nothing. A
    // buffer to free while none can be had, or after the GPU manager's
    // shutdown, is freed here.
    Metal_GPUBuffer* AllocateRaw(const KTAVBufferGPUConfig& config) override;
    Metal_GPUBuffer* ReallocateRaw(Metal_GPUBuffer* buffer, const KTAVBufferGPUConfig& config) override;
    void FreeRaw(Metal_GPUBuffer* buffer) override;
    bool CanReuse(const KTAVBufferGPUConfig& entryConfig, const KTAVBufferGPUConfig& wanted) override;
    bool CanGrow(const KTAVBufferGPUConfig& entryConfig, const KTAVBufferGPUConfig& wanted) override;

    uint64_t mGPUID;
};
