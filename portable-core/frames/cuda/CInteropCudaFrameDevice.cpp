#include "portable-core/frames/cuda/CInteropCudaFrameDevice.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/CAbstractFrameDeviceContextHolder.h"
#include "portable-core/frames/cuda/CudaResultName.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredDynCast<CInteropCudaFrameDevice> sDynCast;

constexpr const char* kDetermineOrigin =
    "CUcontext CInteropCudaFrameDevice::DetermineContext(const CCudaAdapterIDPtr &, const CInteropCudaResourceSpec &)";
constexpr const char* kRegisteredOrigin =
    "const CInteropCudaRegisteredResource *CInteropCudaFrameDevice::GetRegisteredResource(const "
    "CInteropCudaResourceSpec &)";
constexpr const char* kDestructorOrigin = "virtual CInteropCudaFrameDevice::~CInteropCudaFrameDevice()";

}  // namespace

CUcontext CInteropCudaFrameDevice::DetermineContext(const CCudaAdapterIDPtr& adapter,
                                                    const CInteropCudaResourceSpec& spec)
{
    const int ordinal = adapter ? adapter->GetDeviceOrdinal() : -1;
    const CCudaLibraryPtr library = adapter ? adapter->GetLibrary() : nullptr;
    CUresult error = CUDA_ERROR_NO_DEVICE;
    if (ordinal >= 0 && library) {
        int count = 0;
        error = library->Get<PFN_cuDeviceGetCount>(kCuda_cuDeviceGetCount)(&count);
        if (error == CUDA_SUCCESS && ordinal >= count)
            error = CUDA_ERROR_INVALID_DEVICE;
        CUdevice device = 0;
        if (error == CUDA_SUCCESS)
            error = library->Get<PFN_cuDeviceGet>(kCuda_cuDeviceGet)(&device, ordinal);
        if (error == CUDA_SUCCESS) {
            int major = 0;
            int minor = 0;
            error = library->Get<PFN_cuDeviceComputeCapability>(kCuda_cuDeviceComputeCapability)(&major, &minor,
                                                                                                 device);
            // No external device can be bound here, whatever the device is.
            if (error == CUDA_SUCCESS)
                error = 215;
        }
    }
    RelayLoggerPrintf(library ? library->GetLogger() : CRelayLoggerPtr(), kDetermineOrigin, 5,
                      "Cuda error %d (%s) creating interop context for external device %d/%p.", error,
                      CudaResultNameText(static_cast<unsigned int>(error)), spec.mKind, spec.mHandle);
    NoxThrowResult(CudaResultToAFResult(static_cast<unsigned int>(error)));
    return nullptr;
}

CInteropCudaFrameDevice::CInteropCudaFrameDevice(const CCudaAdapterIDPtr& adapter,
                                                 const CInteropCudaResourceSpec& spec)
    : CCudaFrameDevice(adapter, DetermineContext(adapter, spec))
{
}

CInteropCudaFrameDevice::~CInteropCudaFrameDevice()
{
    while (CInteropCudaRegisteredResource* node = mRegistered) {
        mRegistered = node->mNext;
        RelayLoggerPrintf(GetLibrary() ? GetLibrary()->GetLogger() : GetLogger(), kDestructorOrigin, 5,
                          "Cuda error %d (%s) unregistering resource %d/%p.", CUDA_ERROR_UNKNOWN,
                          CudaResultNameText(CUDA_ERROR_UNKNOWN), node->mKind, node->mHandle);
        delete node;
    }
}

const CInteropCudaRegisteredResource* CInteropCudaFrameDevice::GetRegisteredResource(
    const CInteropCudaResourceSpec& spec)
{
    CAbstractFrameDeviceContextHolder holder{this, false};
    LockFrameDeviceContext(holder);
    const CInteropCudaRegisteredResource* found = nullptr;
    if (spec.mHandle) {
        for (const CInteropCudaRegisteredResource* node = mRegistered; node && !found; node = node->mNext)
            if (node->mKind == spec.mKind && node->mHandle == spec.mHandle)
                found = node;
    }
    if (!found) {
        constexpr CUresult kUnsupported = 215;
        RelayLoggerPrintf(GetLibrary() ? GetLibrary()->GetLogger() : GetLogger(), kRegisteredOrigin, 5,
                          "Cuda error %d (%s) while trying to register frame %d/%p.", kUnsupported,
                          CudaResultNameText(kUnsupported), spec.mKind, spec.mHandle);
        UnlockFrameDeviceContext(holder);
        NoxThrowResult(CudaResultToAFResult(kUnsupported));
        return nullptr;
    }
    UnlockFrameDeviceContext(holder);
    return found;
}
