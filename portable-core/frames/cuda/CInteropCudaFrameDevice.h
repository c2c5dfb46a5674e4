#pragma once

#include "portable-core/frames/cuda/CCudaFrameDevice.h"
#include "portable-core/frames/cuda/CInteropCudaRegisteredResource.h"
#include "portable-core/frames/cuda/CInteropCudaResourceSpec.h"

// A CUDA frame device bound to an external device, with the resources
// registered with it. This platform has no external device to bind: making
// the context always fails with a logged CUDA error.
class CInteropCudaFrameDevice : public CCudaFrameDevice {
public:
    CInteropCudaFrameDevice(const CCudaAdapterIDPtr& adapter, const CInteropCudaResourceSpec& spec);
    ~CInteropCudaFrameDevice() override;

    // Logs and throws the driver's answer about the adapter's device (215
    // when the device itself is fine); a null context when throwing is off.
    static CUcontext DetermineContext(const CCudaAdapterIDPtr& adapter, const CInteropCudaResourceSpec& spec);
    // The node the description names; a null handle logs and throws 0x8BF400D7.
    const CInteropCudaRegisteredResource* GetRegisteredResource(const CInteropCudaResourceSpec& spec);

private:
    CInteropCudaRegisteredResource* mRegistered = nullptr;
};

using CInteropCudaFrameDevicePtr = CCountedPtr<CInteropCudaFrameDevice>;
