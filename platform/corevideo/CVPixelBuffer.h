#pragma once

// Pixel buffers of the CoreVideo stand-in: counted objects holding one plane
// (packed formats) or two (bi-planar 4:2:0) in host memory, rows padded to
// 64 bytes.

#include "platform/corefoundation/CFBase.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corevideo/CVPixelFormatType.h"
#include "platform/corevideo/CVReturn.h"

#include <cstddef>

class CVPixelBufferObject;
using CVPixelBufferRef = CVPixelBufferObject*;
using CVImageBufferRef = CVPixelBufferRef;

inline constexpr CVOptionFlags kCVPixelBufferLock_ReadOnly = 1;

CFTypeID CVPixelBufferGetTypeID();
// kCVReturnInvalidArgument without output or with a zero size,
// kCVReturnInvalidPixelFormat for a format other than "420v", "420f",
// "BGRA", "RGBA", "2vuy" and "yuvs".
CVReturn CVPixelBufferCreate(CFAllocatorRef allocator, size_t width, size_t height, OSType pixelFormatType,
                             CFDictionaryRef attributes, CVPixelBufferRef* pixelBufferOut);
CVPixelBufferRef CVPixelBufferRetain(CVPixelBufferRef buffer);
void CVPixelBufferRelease(CVPixelBufferRef buffer);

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
// Null or 0 for a plane the buffer does not have.
void* CVPixelBufferGetBaseAddressOfPlane(CVPixelBufferRef buffer, size_t plane);
size_t CVPixelBufferGetBytesPerRowOfPlane(CVPixelBufferRef buffer, size_t plane);
size_t CVPixelBufferGetWidthOfPlane(CVPixelBufferRef buffer, size_t plane);
size_t CVPixelBufferGetHeightOfPlane(CVPixelBufferRef buffer, size_t plane);
