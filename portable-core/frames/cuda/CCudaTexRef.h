#pragma once

#include "platform/cuda/cuda.h"
#include "portable-core/frames/cuda/CCudaFrameDevice.h"
#include "portable-core/frames/cuda/CCudaModule.h"
#include "portable-core/frames/cuda/CCudaOnDeviceSpec.h"

// One CUDA texture reference: looked up in a kernel module (owned by the
// module), made by this holder (destroyed with it), or wrapped.
class CCudaTexRef {
public:
    // Throws the driver's code | 0x8BF40000, or 0x8BF403E7 without the entry.
    CCudaTexRef(const CCudaFrameDevicePtr& device, const CCudaModulePtr& module, const char* name);
    explicit CCudaTexRef(const CCudaFrameDevicePtr& device);
    CCudaTexRef(const CCudaFrameDevicePtr& device, CUtexref texref);
    ~CCudaTexRef();
    CCudaTexRef(const CCudaTexRef&) = delete;
    CCudaTexRef& operator=(const CCudaTexRef&) = delete;

    // Binds plane max(plane, 0) of the frame (or its array), read as
    // integers at unnormalised coordinates. A plain driver code: 999 without
    // the entries, 213 for a missing plane or a later semi-planar plane.
    CUresult BindPlane(const CCudaOnDeviceSpec& spec, int plane, bool twoD);

    CUtexref GetHandle() const { return mTexRef; }

private:
    CCudaFrameDevicePtr mDevice;
    CCudaModulePtr mModule;
    CUtexref mTexRef = nullptr;
    bool mOwned = false;
};
