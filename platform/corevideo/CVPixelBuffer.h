#pragma once

// Pixel buffers of the CoreVideo stand-in: counted objects holding one plane
// (packed formats) or two (bi-planar 4:2:0) in host memory, rows padded to
// 64 bytes.

#include "platform/corefoundation/CFBase.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corevideo/CVReturn.h"

#include <cstddef>

class CVPixelBufferObject;
using CVPixelBufferRef = CVPixelBufferObject*;
using CVImageBufferRef = CVPixelBufferRef;

constexpr OSType CVFourCharCode(const char (&code)[5])
{
    return static_cast<OSType>(static_cast<uint8_t>(code[0])) << 24 | static_cast<OSType>(static_cast<uint8_t>(code[1])) << 16
        | static_cast<OSType>(static_cast<uint8_t>(code[2])) << 8 | static_cast<OSType>(static_cast<uint8_t>(code[3]));
}

inline constexpr OSType kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange = CVFourCharCode("420v");
inline constexpr OSType kCVPixelFormatType_420YpCbCr8BiPlanarFullRange = CVFourCharCode("420f");
inline constexpr OSType kCVPixelFormatType_32BGRA = CVFourCharCode("BGRA");
inline constexpr OSType kCVPixelFormatType_32RGBA = CVFourCharCode("RGBA");
inline constexpr OSType kCVPixelFormatType_422YpCbCr8 = CVFourCharCode("2vuy");
inline constexpr OSType kCVPixelFormatType_422YpCbCr8_yuvs = CVFourCharCode("yuvs");

inline constexpr CVOptionFlags kCVPixelBufferLock_ReadOnly = 1;

CFTypeID CVPixelBufferGetTypeID();
// kCVReturnInvalidArgument without output or with a zero size,
// kCVReturnInvalidPixelFormat for a format above.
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
