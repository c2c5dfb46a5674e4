#pragma once

#include "engine/buffers/KTAVBuffer.h"
#include "engine/buffers/KTAVBufferGPUConfig.h"

#include <cstdint>
#include <memory>
#include <string>

class Metal_GPUBuffer;
class KTAVMemoryPoolGPU;

// Storage on a GPU: one buffer of the GPU pool of the configuration's GPU,
// given back to that pool when the storage dies. A storage whose pool gave
// no buffer keeps a null GPU buffer, which the GPU operations reject.
class KTAVBufferGPU : public KTAVBuffer {
public:
    KTAVBufferGPU(const std::string& ownerName, const KTAVBufferGPUConfig& config);
    ~KTAVBufferGPU() override;

    // width x height x (8 for buffer type 2, else 4), in 32-bit arithmetic.
    int64_t GetByteSize() const;

    Metal_GPUBuffer* mGPUBuffer = nullptr;
    KTAVBufferGPUConfig mConfig;

private:
    std::shared_ptr<KTAVMemoryPoolGPU> mPool;
};
