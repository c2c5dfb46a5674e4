#pragma once

// Pixel buffers of the CoreVideo stand-in: counted objects whose planes lie in
// one block of host memory (an IOSurface's when the buffer is surface-backed),
// rows rounded to the row alignment (64 bytes unless a test sets another).

#include "platform/corefoundation/CFBase.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corevideo/CVBuffer.h"
#include "platform/corevideo/CVImageBuffer.h"
#include "platform/corevideo/CVPixelFormatType.h"
#include "platform/corevideo/CVReturn.h"
#include "platform/iosurface/IOSurface.h"

#include <cstddef>

class CVPixelBufferObject;
using CVPixelBufferRef = CVPixelBufferObject*;
using CVImageBufferRef = CVPixelBufferRef;
using CVBufferRef = CVPixelBufferRef;

inline constexpr CVOptionFlags kCVPixelBufferLock_ReadOnly = 1;

// Attribute keys read by CVPixelBufferCreate and the pools.
extern const CFStringRef kCVPixelBufferPixelFormatTypeKey;
extern const CFStringRef kCVPixelBufferWidthKey;
extern const CFStringRef kCVPixelBufferHeightKey;
extern const CFStringRef kCVPixelBufferExtendedPixelsLeftKey;
extern const CFStringRef kCVPixelBufferExtendedPixelsTopKey;
extern const CFStringRef kCVPixelBufferExtendedPixelsRightKey;
extern const CFStringRef kCVPixelBufferExtendedPixelsBottomKey;
// Present (any dictionary): the buffer is backed by an IOSurface.
extern const CFStringRef kCVPixelBufferIOSurfacePropertiesKey;
// Recorded only: every stand-in buffer can be used by Metal.
extern const CFStringRef kCVPixelBufferMetalCompatibilityKey;
// Only recorded: every buffer is usable by the CoreGraphics stand-in.
extern const CFStringRef kCVPixelBufferCGImageCompatibilityKey;
extern const CFStringRef kCVPixelBufferCGBitmapContextCompatibilityKey;

CFTypeID CVPixelBufferGetTypeID();
// Every format of CVPixelFormatType.h. kCVReturnInvalidArgument without
// output or with a zero size, kCVReturnInvalidPixelFormat for code 0 or an
// unknown code, kCVReturnInvalidSize for a size that overflows or passes the
// allocation limit (nothing is allocated then).
CVReturn CVPixelBufferCreate(CFAllocatorRef allocator, size_t width, size_t height, OSType pixelFormatType,
                             CFDictionaryRef attributes, CVPixelBufferRef* pixelBufferOut);
// A buffer over an existing surface: its format, size and planes (a surface
// without a plane table is one plane). The surface is retained.
CVReturn CVPixelBufferCreateWithIOSurface(CFAllocatorRef allocator, IOSurfaceRef surface, CFDictionaryRef attributes,
                                          CVPixelBufferRef* pixelBufferOut);
CVPixelBufferRef CVPixelBufferRetain(CVPixelBufferRef buffer);
void CVPixelBufferRelease(CVPixelBufferRef buffer);

// Locks are counted by their options; an unlock needs a lock with the same
// options (kCVReturnInvalidArgument otherwise). With strict locking (a test
// control) base addresses are given only while the buffer is locked.
CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags lockFlags);
CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags unlockFlags);

size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer);
size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer);
OSType CVPixelBufferGetPixelFormatType(CVPixelBufferRef buffer);
bool CVPixelBufferIsPlanar(CVPixelBufferRef buffer);
// 0 for a packed (non-planar) buffer.
size_t CVPixelBufferGetPlaneCount(CVPixelBufferRef buffer);
// The first plane's bytes and row length.
void* CVPixelBufferGetBaseAddress(CVPixelBufferRef buffer);
size_t CVPixelBufferGetBytesPerRow(CVPixelBufferRef buffer);
size_t CVPixelBufferGetDataSize(CVPixelBufferRef buffer);
// Null or 0 for a plane the buffer does not have. The planes include the
// extended pixels; the base addresses point at their first byte.
void* CVPixelBufferGetBaseAddressOfPlane(CVPixelBufferRef buffer, size_t plane);
size_t CVPixelBufferGetBytesPerRowOfPlane(CVPixelBufferRef buffer, size_t plane);
size_t CVPixelBufferGetWidthOfPlane(CVPixelBufferRef buffer, size_t plane);
size_t CVPixelBufferGetHeightOfPlane(CVPixelBufferRef buffer, size_t plane);
// The extended pixels asked for at creation (or set by a test); null
// pointers are skipped.
void CVPixelBufferGetExtendedPixels(CVPixelBufferRef buffer, size_t* extraColumnsOnLeft, size_t* extraColumnsOnRight,
                                    size_t* extraRowsOnTop, size_t* extraRowsOnBottom);
// The backing surface (not retained), or null for a buffer without one.
IOSurfaceRef CVPixelBufferGetIOSurface(CVPixelBufferRef buffer);
