#pragma once

#include "platform/cuda/cuda.h"
#include "portable-core/frames/core/CAbstractFrameSpec.h"
#include "portable-core/frames/cuda/CCudaPlaneCopyDesc.h"
#include "portable-core/imageconversion/CImageBufferSpec.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/text/CLogText.h"

class CCudaFrameDevice;

// Where a CUDA frame's picture lies in device memory: the traits with one
// device address per plane (or a CUDA array), and how many of the planes,
// from plane 0 on, are allocations this description owns.
struct CCudaOnDeviceSpec {
    CImageBufferSpec mBufferSpec;
    CUarray mArray = nullptr;
    int32_t mSegmentsToFree = 0;

    CCudaOnDeviceSpec() = default;
    // Allocates the planes on the device (AllocateOnDevice).
    CCudaOnDeviceSpec(const CCountedPtr<CCudaFrameDevice>& device, const CAbstractFrameSpec& spec);
    // Memory of someone else, plane by plane.
    CCudaOnDeviceSpec(const CImageTraits& traits, const CUdeviceptr planes[]);
    // Memory of someone else in one block from base; a positive pitch sets
    // the row length. Throws 0x80004003 when the planes cannot be laid out.
    CCudaOnDeviceSpec(const CImageTraits& traits, CUdeviceptr base, int pitch);
    // A picture in a CUDA array.
    CCudaOnDeviceSpec(const CImageTraits& traits, CUarray array);

    // Pitched allocations for the described planes (one for both planes of the
    // semi-planar formats), with the pitches written back as allocation
    // widths. Refuses CPU access, specs without traits and subtypes other
    // than Default (0x80070057), a device whose adapter is missing or not the
    // spec's (0x8BF40065) and driver failures (0x8BF4xxxx): logged, thrown,
    // and nothing stays allocated.
    static CImageBufferSpec AllocateOnDevice(const CCountedPtr<CCudaFrameDevice>& device,
                                             const CAbstractFrameSpec& spec, int* segments);
    // Frees the owned planes under the device's context lock.
    void FreeIfAllocated(const CCountedPtr<CCudaFrameDevice>& device);
    // "[Array:%p SegmentsToFree:%d DevicePlanes:[p0, p1]]".
    void Print(CLogText& text) const;

    bool IsOneBlockFormat() const;
    bool IsSingleSurface() const;
};

// One side of a plane copy in host memory, or on the device.
CCudaPlaneCopyDesc MakeHostPlaneCopyDesc(const CImageBufferSpec& cpu, int plane);
CCudaPlaneCopyDesc MakeDevicePlaneCopyDesc(const CCudaOnDeviceSpec& spec, int plane);
