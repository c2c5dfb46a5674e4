/*
 * The constructor looks up the pool of the configured GPU and takes one buffer from it, and the
 * destructor gives that buffer back. The pool is held by shared pointer, so it outlives the buffer
 * taken from it.
 */
#include "engine/buffers/KTAVBufferGPU.h"

#include "engine/buffers/KTAVMemoryPoolGPU.h"
#include "engine/buffers/KTAVMemoryPoolProviderInterface.h"
#include "portable-core/base/KTAVAssertionFailed.h"

KTAVBufferGPU::KTAVBufferGPU(const std::string& ownerName, const KTAVBufferGPUConfig& config)
    : KTAVBuffer(ownerName)
    , mConfig(config)
{
    try {
        if (KTAVMemoryPoolProviderInterface* pools = KTAVMemoryPoolProviderInterface::GetInstalled())
            mPool = pools->GetMemoryPoolGPU(mConfig.mGPUID);
    } catch (...) {
        // A lookup that throws ends like a missing pool, with the assertion below. An exception
        // from Allocate is not caught.
        mPool.reset();
    }
    if (!mPool) {
        KTAVAssertionFailed();
        return;
    }
    mGPUBuffer = mPool->Allocate(mOwnerName, mConfig, true);
    if (!mGPUBuffer)
        KTAVAssertionFailed();
}

KTAVBufferGPU::~KTAVBufferGPU()
{
    if (!mGPUBuffer) {
        KTAVAssertionFailed();
        return;
    }
    if (!mPool) {
        KTAVAssertionFailed();
        return;
    }
    mPool->Release(mGPUBuffer);
}

int64_t KTAVBufferGPU::GetByteSize() const
{
    const uint32_t bytesPerPixel = mConfig.mBufferType == KTAVBufferGPUConfig::GPUBufferTypeWide ? 8u : 4u;
    const uint32_t bytes = static_cast<uint32_t>(mConfig.mWidth) * static_cast<uint32_t>(mConfig.mHeight) * bytesPerPixel;
    // Products of 2^31 or more read negative; 1920 x 1080 at 4 bytes gives 8294400.
    return static_cast<int32_t>(bytes);
}
