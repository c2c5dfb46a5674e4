#include "portable-core/frames/cuda/CInteropAliasedCudaFrame.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/cuda/CudaResultName.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredDynCast<CInteropAliasedCudaFrame> sDynCast;

// No frame of this platform names an external resource.
CInteropCudaResourceSpec ResourceSpecOf(const CAbstractFrameLockedPtr& source)
{
    if (!source.GetFrame())
        NoxThrowResult(CudaResultToAFResult(CUDA_ERROR_UNKNOWN));
    NoxThrowResult(kNoxResultGenericFailure);
    return {};
}

CInteropMappedResourceHold MakeHold(const CInteropCudaFrameDevicePtr& device, const CAbstractFrameLockedPtr& source,
                                    CUstream stream)
{
    const CInteropCudaResourceSpec spec = ResourceSpecOf(source);
    return {CCountedPtr<CInteropCudaMappedResource>(
        new CInteropCudaMappedResource(device, spec, kFrameMapModeReadWrite, stream))};
}

CAbstractFrameSpec AliasedSpec(const CAbstractFrameLockedPtr& source)
{
    const CAbstractFrameSpec& spec = source.GetFrame()->GetSpec();
    if (spec.HasTraits())
        return CAbstractFrameSpec(kFrameTypeCuda, spec.GetAdapterID(), spec.GetTraits(), spec.GetMapMode(),
                                  kFrameSubtypeDefault);
    return CAbstractFrameSpec(kFrameTypeCuda, spec.GetAdapterID(), spec.GetMapMode(), kFrameSubtypeDefault);
}

// The mapped memory's layout is not known here.
CCudaOnDeviceSpec MappedMemory(const CAbstractFrameLockedPtr& source)
{
    CCudaOnDeviceSpec memory;
    static_cast<CImageTraits&>(memory.mBufferSpec) = source.GetFrame()->GetSpec().GetTraits();
    NoxThrowResult(kNoxResultGenericFailure);
    return memory;
}

}  // namespace

CInteropAliasedCudaFrame::CInteropAliasedCudaFrame(const CInteropCudaFrameDevicePtr& device,
                                                   const CAbstractFrameLockedPtr& source, CUstream stream)
    : CInteropMappedResourceHold(MakeHold(device, source, stream)),
      CCudaFrame(CCudaFrameDevicePtr(device), AliasedSpec(source), MappedMemory(source), CAbstractFrameLockedPtr())
{
}

CInteropAliasedCudaFrame::~CInteropAliasedCudaFrame() = default;
