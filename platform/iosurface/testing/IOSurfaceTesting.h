#pragma once

#include "platform/iosurface/IOSurface.h"

#include <cstddef>
#include <cstdint>

// Test controls of the IOSurface stand-in.
class IOSurfaceTesting {
public:
    // While not kIOReturnSuccess, IOSurfaceLock answers this code and takes
    // no lock.
    static void SetLockResult(IOReturn result);
    // The locks a surface holds (all options).
    static int32_t GetLockCount(IOSurfaceRef surface);
    // Surfaces (and so CoreVideo buffers) larger than this are refused; the
    // default is 1 GiB.
    static void SetAllocationLimit(size_t bytes);
    static size_t GetAllocationLimit();
    static constexpr size_t kDefaultAllocationLimit = size_t{1} << 30;
};
