#include "engine/buffers/KTAVMemoryPoolGPU.h"

namespace {

bool SameShape(const KTAVBufferGPUConfig& a, const KTAVBufferGPUConfig& b)
{
    return a.mGPUID == b.mGPUID && a.mBufferType == b.mBufferType && a.mWidth == b.mWidth && a.mHeight == b.mHeight;
}

bool HasSource(const KTAVBufferGPUConfig& config)
{
    return config.mSourceBytes != nullptr || config.mSourceSize != 0;
}

} // namespace

KTAVMemoryPoolGPU::KTAVMemoryPoolGPU(const std::string& name, int32_t maxEntryCount, uint64_t sizeLimit,
                                     uint64_t gpuID)
    : KTAVMemoryPool(name, maxEntryCount, sizeLimit)
    , mGPUID(gpuID)
{
}

KTAVMemoryPoolGPU::~KTAVMemoryPoolGPU()
{
    Clear();
}

int64_t KTAVMemoryPoolGPU::GetTotalSizeMB()
{
    int64_t total = 0;
    ForEachEntry([&total](const Entry& entry) {
        total += static_cast<uint32_t>(entry.mConfig.mWidth) * static_cast<uint32_t>(entry.mConfig.mHeight) * 4u;
    });
    return total >> 20;
}

Metal_GPUBuffer* KTAVMemoryPoolGPU::AllocateRaw(const KTAVBufferGPUConfig&)
{
    return nullptr;
}

Metal_GPUBuffer* KTAVMemoryPoolGPU::ReallocateRaw(Metal_GPUBuffer*, const KTAVBufferGPUConfig&)
{
    return nullptr;
}

void KTAVMemoryPoolGPU::FreeRaw(Metal_GPUBuffer*)
{
}

bool KTAVMemoryPoolGPU::CanReuse(const KTAVBufferGPUConfig& entryConfig, const KTAVBufferGPUConfig& wanted)
{
    return SameShape(entryConfig, wanted) && !HasSource(entryConfig);
}

bool KTAVMemoryPoolGPU::CanGrow(const KTAVBufferGPUConfig& entryConfig, const KTAVBufferGPUConfig& wanted)
{
    return !SameShape(entryConfig, wanted) || HasSource(wanted);
}
