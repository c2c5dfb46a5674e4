#pragma once

#include "portable-core/frames/cuda/CCudaFrame.h"
#include "portable-core/frames/cuda/CInteropCudaMappedResource.h"

// Keeps the mapping of an aliased external resource alive.
struct CInteropMappedResourceHold {
    CCountedPtr<CInteropCudaMappedResource> mMapping;
};

// A CUDA frame over an external resource mapped for CUDA. On this platform a
// source frame names no external resource, so construction throws.
class CInteropAliasedCudaFrame : CInteropMappedResourceHold, public CCudaFrame {
public:
    CInteropAliasedCudaFrame(const CInteropCudaFrameDevicePtr& device, const CAbstractFrameLockedPtr& source,
                             CUstream stream);
    ~CInteropAliasedCudaFrame() override;
};
