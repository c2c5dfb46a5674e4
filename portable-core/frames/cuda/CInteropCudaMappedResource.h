#pragma once

#include <cstddef>

#include "platform/cuda/cuda.h"
#include "portable-core/frames/core/CAbstractFrameMapMode.h"
#include "portable-core/frames/cuda/CInteropCudaFrameDevice.h"
#include "portable-core/objects/CCountedObject.h"

// The mapping of one registered external resource for CUDA work. Mapping is
// not possible on this platform: construction logs and throws.
class CInteropCudaMappedResource : public virtual CCountedObject {
public:
    CInteropCudaMappedResource(const CInteropCudaFrameDevicePtr& device, const CInteropCudaResourceSpec& spec,
                               const CAbstractFrameMapMode& mode, CUstream stream);
    ~CInteropCudaMappedResource() override;

private:
    CInteropCudaFrameDevicePtr mDevice;
    const CInteropCudaRegisteredResource* mRegistered = nullptr;
    CUstream mStream = nullptr;
    CUdeviceptr mMappedAddress = 0;
    size_t mMappedSize = 0;
};
