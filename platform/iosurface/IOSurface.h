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
extern const CFStringRef kIOSurfacePixelSizeCastingAllowed;
// The chroma subsampling (kIOSurfaceSubsample values); only recorded.
extern const CFStringRef kIOSurfaceSubsampling;
// A CFArray of one CFDictionary per plane with the plane keys below.
extern const CFStringRef kIOSurfacePlaneInfo;
extern const CFStringRef kIOSurfacePlaneWidth;
extern const CFStringRef kIOSurfacePlaneHeight;
extern const CFStringRef kIOSurfacePlaneBytesPerRow;
extern const CFStringRef kIOSurfacePlaneOffset;
extern const CFStringRef kIOSurfacePlaneSize;
extern const CFStringRef kIOSurfacePlaneBytesPerElement;

enum : uint32_t {
    kIOSurfaceSubsampleUnknown = 0,
    kIOSurfaceSubsampleNone = 1,
    kIOSurfaceSubsample422 = 2,
    kIOSurfaceSubsample420 = 3,
    kIOSurfaceSubsample411 = 4,
};

CFTypeID IOSurfaceGetTypeID();
// Without a plane table: one plane of width x height pixels in elements of
// the given bytes (two pixels an element with 4:2:2 subsampling, one
// otherwise), rows of BytesPerRow (at least the row's elements) and
// AllocSize bytes (at least rows x height). With a plane table: each plane
// with its size, row length, offset and size in bytes; planes must not
// overlap, each must hold its rows, and the surface (AllocSize when given,
// else the end of the last plane) must hold them all. Null for a missing or
// bad size, a value or end past 32 bits, or a size past the allocation
// limit.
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
size_t IOSurfaceGetBytesPerElementOfPlane(IOSurfaceRef surface, size_t plane);
uint32_t IOSurfaceGetSubsampling(IOSurfaceRef surface);

// The stand-in's own: the byte offset and size of a plane (0 for a plane
// the surface does not have).
size_t IOSurfaceGetOffsetOfPlane(IOSurfaceRef surface, size_t plane);
size_t IOSurfaceGetSizeOfPlane(IOSurfaceRef surface, size_t plane);
