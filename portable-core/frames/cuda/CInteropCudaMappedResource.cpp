#include "portable-core/frames/cuda/CInteropCudaMappedResource.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/CAbstractFrameDeviceContextHolder.h"
#include "portable-core/frames/cuda/CudaResultName.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredDynCast<CInteropCudaMappedResource> sDynCast;

constexpr const char* kConstructorOrigin =
    "CInteropCudaMappedResource::CInteropCudaMappedResource(const CInteropCudaFrameDevicePtr &, const "
    "CInteropCudaResourceSpec &, const CAbstractFrameMapMode &, CUstream)";
constexpr const char* kDestructorOrigin = "virtual CInteropCudaMappedResource::~CInteropCudaMappedResource()";

const CRelayLoggerPtr& LoggerOf(const CInteropCudaFrameDevicePtr& device)
{
    return device->GetLibrary() ? device->GetLibrary()->GetLogger() : device->GetLogger();
}

}  // namespace

CInteropCudaMappedResource::CInteropCudaMappedResource(const CInteropCudaFrameDevicePtr& device,
                                                       const CInteropCudaResourceSpec& spec,
                                                       const CAbstractFrameMapMode&, CUstream stream)
    : mDevice(device)
{
    if (!mDevice)
        NoxThrowResult(kNoxResultInvalidPointer);
    mRegistered = mDevice->GetRegisteredResource(spec);
    mStream = stream;
    CAbstractFrameDeviceContextHolder holder{mDevice.get(), false};
    LockFrameDeviceContext(holder);
    RelayLoggerPrintf(LoggerOf(mDevice), kConstructorOrigin, 5, "Cuda error %d (%s) mapping resource for %d/%p.",
                      CUDA_ERROR_INVALID_VALUE, CudaResultNameText(CUDA_ERROR_INVALID_VALUE), spec.mKind,
                      spec.mHandle);
    UnlockFrameDeviceContext(holder);
    NoxThrowResult(CudaResultToAFResult(CUDA_ERROR_INVALID_VALUE));
}

CInteropCudaMappedResource::~CInteropCudaMappedResource()
{
    CAbstractFrameDeviceContextHolder holder{mDevice.get(), false};
    LockFrameDeviceContext(holder);
    if (mRegistered)
        RelayLoggerPrintf(LoggerOf(mDevice), kDestructorOrigin, 5,
                          "Cuda error %d (%s) unmapping aliased resource %d/%p.", CUDA_ERROR_UNKNOWN,
                          CudaResultNameText(CUDA_ERROR_UNKNOWN), mRegistered->mKind, mRegistered->mHandle);
    UnlockFrameDeviceContext(holder);
    mDevice.reset();
}
