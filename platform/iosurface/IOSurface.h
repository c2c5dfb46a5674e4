#pragma once

// IOSurfaces of the stand-in: counted objects owning one block of host memory
// laid out as one or more planes. CoreVideo backs its surface-backed pixel
// buffers with them.

#include "platform/corefoundation/CFBase.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/iokit/IOKitLib.h"

#include <cstddef>
#include <cstdint>

class IOSurfaceObject;
using IOSurfaceRef = IOSurfaceObject*;

using IOSurfaceLockOptions = uint32_t;

// An unlock without a matching lock.
inline constexpr IOReturn kIOReturnNotLocked = static_cast<IOReturn>(0xE00002CD);

inline constexpr IOSurfaceLockOptions kIOSurfaceLockReadOnly = 1;
inline constexpr IOSurfaceLockOptions kIOSurfaceLockAvoidSync = 2;

// Property keys of IOSurfaceCreate (CFNumber values).
extern const CFStringRef kIOSurfaceWidth;
extern const CFStringRef kIOSurfaceHeight;
extern const CFStringRef kIOSurfaceBytesPerRow;
extern const CFStringRef kIOSurfaceBytesPerElement;
extern const CFStringRef kIOSurfaceAllocSize;
extern const CFStringRef kIOSurfacePixelFormat;
// Only recorded.
extern const CFStringRef kIOSurfaceIsGlobal;

CFTypeID IOSurfaceGetTypeID();
// One plane of width x height elements of the given bytes, rows of
// BytesPerRow (at least width x bytes per element) and AllocSize bytes (at
// least rows x height). Null for a missing or bad size, or one past the
// allocation limit.
IOSurfaceRef IOSurfaceCreate(CFDictionaryRef properties);

// Every lock is counted; an unlock needs a lock taken with the same options.
IOReturn IOSurfaceLock(IOSurfaceRef surface, IOSurfaceLockOptions options, uint32_t* seed);
IOReturn IOSurfaceUnlock(IOSurfaceRef surface, IOSurfaceLockOptions options, uint32_t* seed);

void* IOSurfaceGetBaseAddress(IOSurfaceRef surface);
size_t IOSurfaceGetAllocSize(IOSurfaceRef surface);
size_t IOSurfaceGetWidth(IOSurfaceRef surface);
size_t IOSurfaceGetHeight(IOSurfaceRef surface);
size_t IOSurfaceGetBytesPerRow(IOSurfaceRef surface);
uint32_t IOSurfaceGetPixelFormat(IOSurfaceRef surface);
// 0 for a surface of one plane made without a plane table.
size_t IOSurfaceGetPlaneCount(IOSurfaceRef surface);
// Null or 0 for a plane the surface does not have.
void* IOSurfaceGetBaseAddressOfPlane(IOSurfaceRef surface, size_t plane);
size_t IOSurfaceGetBytesPerRowOfPlane(IOSurfaceRef surface, size_t plane);
size_t IOSurfaceGetWidthOfPlane(IOSurfaceRef surface, size_t plane);
size_t IOSurfaceGetHeightOfPlane(IOSurfaceRef surface, size_t plane);
