/*
 * Presents an existing frame as a CUDA frame: one base receives the source frame and the map mode,
 * and CCudaFrame is given the rewritten spec, the device description and the mapping's mLocked.
 */
#include "portable-core/frames/cuda/CHostMappedCudaFrame.h"

#include "portable-core/objects/TRegisteredConstructor.h"

namespace {

const TRegisteredConstructor<CHostMappedCudaFrame, const CCountedPtr<CCudaFrameDevice>&,
                             const CCountedPtr<CAbstractFrame>&, const CAbstractFrameMapMode&>
    sConstructor;

// The source's spec as a host-mapped CUDA frame: type Cuda, subtype
// CudaHostMapAliased, the requested map mode; traits and adapter unchanged.
CAbstractFrameSpec HostMappedSpec(const CCountedPtr<CAbstractFrame>& frame, const CAbstractFrameMapMode& mode)
{
    const CAbstractFrameSpec& source = frame->GetSpec();
    // Keeps the low four bits of the mode, so 0x13 becomes 3.
    const auto mapMode = static_cast<CAbstractFrameMapMode>(static_cast<int>(mode) & 15);
    if (source.HasTraits())
        return CAbstractFrameSpec(kFrameTypeCuda, source.GetAdapterID(), source.GetTraits(), mapMode,
                                  kFrameSubtypeCudaHostMapAliased);
    return CAbstractFrameSpec(kFrameTypeCuda, source.GetAdapterID(), mapMode, kFrameSubtypeCudaHostMapAliased);
}

}  // namespace

// The CCudaFrame arguments depend on the mapping, so CHostMappedCudaFrameBase has to be
// constructed first; the class's base order decides that, not this list.
CHostMappedCudaFrame::CHostMappedCudaFrame(const CCountedPtr<CCudaFrameDevice>& device,
                                           const CCountedPtr<CAbstractFrame>& frame, const CAbstractFrameMapMode& mode,
                                           const NoxRelativeTimeout& timeout)
    : CHostMappedCudaFrameBase(device, frame, mode, timeout),
      CCudaFrame(device, HostMappedSpec(frame, mode), MakeOnDeviceSpec(), GetMapping().mLocked)
{
}

// The form whose arguments sConstructor registers; it passes a timeout of 0.
CHostMappedCudaFrame::CHostMappedCudaFrame(const CCountedPtr<CCudaFrameDevice>& device,
                                           const CCountedPtr<CAbstractFrame>& frame, const CAbstractFrameMapMode& mode)
    : CHostMappedCudaFrame(device, frame, mode, 0)
{
}

CHostMappedCudaFrame::~CHostMappedCudaFrame() = default;
