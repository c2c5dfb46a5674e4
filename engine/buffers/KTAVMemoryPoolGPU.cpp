#include "engine/buffers/KTAVMemoryPoolGPU.h"

#include "engine/buffers/KTAVGPUInterface.h"
#include "engine/buffers/KTAVGPUManager.h"
#include "engine/buffers/Metal_GPUBuffer.h"

namespace {

bool SameShape(const KTAVBufferGPUConfig& a, const KTAVBufferGPUConfig& b)
{
    return a.mGPUID == b.mGPUID && a.mBufferType == b.mBufferType && a.mWidth == b.mWidth && a.mHeight == b.mHeight;
}

bool HasSource(const KTAVBufferGPUConfig& config)
{
    return config.mSourceBytes != nullptr || config.mSourceSize != 0;
}

// The GPU object of the pool's GPU, reached afresh on every call and held
// only for it; empty when the GPU manager cannot give it.
std::shared_ptr<KTAVGPUInterface> GPUOf(uint64_t gpuID)
{
    std::shared_ptr<KTAVGPUInterface> gpu;
    if (!KTAVGPUManager::GetInstance()->GetGPU(static_cast<int64_t>(gpuID), &gpu).Succeeded())
        return nullptr;
    return gpu;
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

Metal_GPUBuffer* KTAVMemoryPoolGPU::AllocateRaw(const KTAVBufferGPUConfig& config)
{
    std::shared_ptr<KTAVGPUInterface> gpu = GPUOf(mGPUID);
    return gpu ? gpu->NewBuffer(0, config) : nullptr;
}

Metal_GPUBuffer* KTAVMemoryPoolGPU::ReallocateRaw(Metal_GPUBuffer* buffer, const KTAVBufferGPUConfig& config)
{
    std::shared_ptr<KTAVGPUInterface> gpu = GPUOf(mGPUID);
    return gpu ? gpu->ReallocateBuffer(buffer, 0, config) : nullptr;
}

void KTAVMemoryPoolGPU::FreeRaw(Metal_GPUBuffer* buffer)
{
    if (!buffer)
        return;
    // After the GPU manager's shutdown no GPU is opened again just to free
    // a buffer, and a GPU that cannot be had must not leak it: a Metal
    // buffer needs no GPU to be freed.
    if (KTAVGPUManager::GetInstance()->IsInitialized()) {
        if (std::shared_ptr<KTAVGPUInterface> gpu = GPUOf(mGPUID)) {
            gpu->FreeBuffer(buffer);
            return;
        }
    }
    for (int plane = 0; plane < 3; ++plane)
        buffer->SetPlaneTexture(plane, nullptr);
    delete buffer;
}

bool KTAVMemoryPoolGPU::CanReuse(const KTAVBufferGPUConfig& entryConfig, const KTAVBufferGPUConfig& wanted)
{
    return SameShape(entryConfig, wanted) && !HasSource(entryConfig);
}

bool KTAVMemoryPoolGPU::CanGrow(const KTAVBufferGPUConfig& entryConfig, const KTAVBufferGPUConfig& wanted)
{
    return !SameShape(entryConfig, wanted) || HasSource(wanted);
}

void KTAVMemoryPoolGPU::Release(Metal_GPUBuffer* buffer)
{
    if (buffer != nullptr)
        ReleaseContent(buffer);
    KTAVMemoryPool::Release(buffer);
}

void KTAVMemoryPoolGPU::ReleaseContent(Metal_GPUBuffer* buffer)
{
    if (buffer->GetPixelBuffer() != nullptr)
        Metal_GPUBuffer::AttachPixelBuffer(buffer, nullptr);
}
