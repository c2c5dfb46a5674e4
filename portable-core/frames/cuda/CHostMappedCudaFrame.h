#pragma once

#include "portable-core/frames/cuda/CCudaFrame.h"
#include "portable-core/frames/cuda/CHostMappedCudaFrameBase.h"

// A CUDA frame (subtype CudaHostMapAliased) over the memory of a mapped frame
// of another library, with that frame as aliasing parent. The mapping and
// registration are made before the CUDA frame part and outlive it.
class CHostMappedCudaFrame : private CHostMappedCudaFrameBase, public CCudaFrame {
public:
    CHostMappedCudaFrame(const CCountedPtr<CCudaFrameDevice>& device, const CCountedPtr<CAbstractFrame>& frame,
                         const CAbstractFrameMapMode& mode, const NoxRelativeTimeout& timeout);
    CHostMappedCudaFrame(const CCountedPtr<CCudaFrameDevice>& device, const CCountedPtr<CAbstractFrame>& frame,
                         const CAbstractFrameMapMode& mode);
    ~CHostMappedCudaFrame() override;

    using CHostMappedCudaFrameBase::GetSegmentCount;
    using CHostMappedCudaFrameBase::GetSegmentSize;
    using CHostMappedCudaFrameBase::GetRegisteredSegmentCount;
    // The source's planes as mapped for the CPU.
    const CImageBufferSpec& GetAliasingParentBuffer() const { return GetMapping().mBuffer; }
};

using CHostMappedCudaFramePtr = CCountedPtr<CHostMappedCudaFrame>;
