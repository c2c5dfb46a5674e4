#pragma once

#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/frames/cuda/CCudaFrameDevice.h"
#include "portable-core/frames/cuda/CCudaOnDeviceSpec.h"

// A frame of the CUDA device (type 6) whose picture lies in device memory:
// allocated by the frame itself, or memory of someone else described by a
// given on-device spec. It cannot be mapped into CPU memory.
class CCudaFrame : public CAbstractFrame {
public:
    // Allocates the planes (CCudaOnDeviceSpec::AllocateOnDevice); owns them.
    CCudaFrame(const CCountedPtr<CCudaFrameDevice>& device, const CAbstractFrameSpec& spec);
    // A pooled frame; the store's device must be a CUDA device (0x80004003).
    explicit CCudaFrame(const CAbstractFrameStorePtr& store);
    // Over given memory, freeing exactly what the description owns.
    CCudaFrame(const CCountedPtr<CCudaFrameDevice>& device, const CAbstractFrameSpec& spec,
               const CCudaOnDeviceSpec& memory, const CAbstractFrameLockedPtr& aliasingParent);
    ~CCudaFrame() override;

    // "[CudaFrame:%p " PrintFields " OnDeviceSpec:" on-device spec "]".
    void Print(CLogText& text) override;
    // 0x8BF5000C: no CPU mapping.
    AFResult DoMap(CImageBufferSpec& buffer, const CAbstractFrameMapMode& mode) override;
    AFResult DoUnmap() override;
    virtual const CCudaOnDeviceSpec& GetOnDeviceSpec();
    // The frame's device as a CUDA device; null when it has none.
    CCudaFrameDevicePtr GetCudaDevice() const;

private:

    CCudaOnDeviceSpec mOnDeviceSpec;
};

using CCudaFramePtr = CCountedPtr<CCudaFrame>;
