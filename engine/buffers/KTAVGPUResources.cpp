/*
 * Keeps one GPU's copy handle across copies and swaps it when another GPU is asked for. The GPU
 * object is fetched from the manager by ID at each allocation and release, so no reference to it
 * is stored here. The copies themselves run in the video buffer, which is given the handle.
 */
#include "engine/buffers/KTAVGPUResources.h"

#include "engine/buffers/KTAVGPUInterface.h"
#include "engine/buffers/KTAVGPUManager.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "portable-core/base/KTAVAssertionFailed.h"

KTAVGPUResources::~KTAVGPUResources()
{
    Release();
}

KTAVResult KTAVGPUResources::AllocateResources(uint64_t gpuID)
{
    KTAVResult result(KTAVResult::OkNoDataChanged);
    if (gpuID == mGPUID)
        return result;
    std::shared_ptr<KTAVGPUInterface> gpu;
    result = KTAVGPUManager::GetInstance()->GetGPU(static_cast<int64_t>(gpuID), &gpu);
    if (result.Succeeded()) {
        int64_t handle = -1;
        // The new handle is taken before the old one goes, so a failure leaves the held ID and
        // handle as they were.
        result = gpu->AllocateCopyResources(&handle);
        if (result.Succeeded()) {
            // Must run before the fields change, since it reads them to find the old GPU and
            // handle.
            Release();
            mGPUID = gpuID;
            mHandle = handle;
        }
    }
    result.LogIfFailed("KTAVGPUResources::AllocateResources(GPU ID = %d)", static_cast<int>(gpuID));
    return result;
}

KTAVResult KTAVGPUResources::Release()
{
    KTAVResult result(KTAVResult::OkNoDataChanged);
    if (mGPUID == static_cast<uint64_t>(-1))
        return result;
    std::shared_ptr<KTAVGPUInterface> gpu;
    if (KTAVGPUManager::GetInstance()->GetGPU(static_cast<int64_t>(mGPUID), &gpu).Succeeded())
        gpu->ReleaseCopyResources(mHandle);
    return result;
}

KTAVResult KTAVGPUResources::CopyToGPU(const std::shared_ptr<KTAVVideoBuffer>& buffer, KTAVMediaBufferPtr* output)
{
    if (mHandle < 0)
        KTAVAssertionFailed();
    if (!buffer) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    return buffer->CopyToGPU(mHandle, mGPUID, KTAVBufferGPUConfig::GPUBufferTypeDefault, output);
}

KTAVResult KTAVGPUResources::CopyToRAM(const std::shared_ptr<KTAVVideoBuffer>& buffer, KTAVMediaBufferPtr* output,
                                       bool follow)
{
    // Returned when no handle is held and no allocation was tried; a tried one puts its own result
    // here.
    KTAVResult result(KTAVResult::ErrInvalidState);
    if (!buffer) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (follow) {
        // The storage's GPU without its lock: no frame lock is held while
        // the GPU manager is asked.
        uint64_t gpuID = 0;
        // RAM storage fails the ID query, so the held handle stays. With GPU 1 held and a buffer
        // on GPU 2, the handle moves to GPU 2.
        if (buffer->GetGPUStorageID(&gpuID).Succeeded() && (mHandle <= 0 || mGPUID != gpuID))
            result = AllocateResources(gpuID);
    }
    if (mHandle < 0) {
        KTAVAssertionFailed();
        return result;
    }
    return buffer->CopyToRAM(mHandle, output);
}
