#pragma once

#include <cstdint>

// The kind of frame within a type; 0 means any subtype, 1 is every type's
// default kind.
enum CAbstractFrameSubtype : int32_t {
    kFrameSubtypeAny = 0,
    kFrameSubtypeDefault = 1,
    kFrameSubtypeSlowMemory = 2,  // the memory-buffer library's slow-memory frames; no name
    kFrameSubtypeD3D9VideoProcessor = 3,
    kFrameSubtypeD3D9VideoDecoder = 4,
    kFrameSubtypeD3D9Software = 5,
    kFrameSubtypeD3D9UnsharedTexture = 6,
    kFrameSubtypeCudaD3D9Aliased = 7,
    kFrameSubtypeCudaD3D11Aliased = 8,
    kFrameSubtypeCudaHostMapAliased = 9,
    kFrameSubtypeAMFD3D9Aliased = 10,
    kFrameSubtypeAMFD3D11Aliased = 11,
    kFrameSubtypeCVOpenGLBuffer = 12,
    kFrameSubtypeCVOpenGLTexture = 13,
    kFrameSubtypeCVIOSurface = 14,
    kFrameSubtypeKTAVD2D1 = 15,
    kFrameSubtypeKTAVD3D11 = 16,
    kFrameSubtypeKTAVCV = 17,
    kFrameSubtypeMetalIOSurface = 18,
    kFrameSubtypeMetalCoreVideo = 19,
    kFrameSubtypeMetalShared = 20,
    kFrameSubtypeDXGIPseudoSubtype = 21,
    kFrameSubtypeD3D11VideoDecoder = 23,
    kFrameSubtypeInvalid = 24,
};

// "<AnySubtype>" ... "Invalid"; "<Unknown>" for 2, 22 and outside the table.
const char* GetFrameSubtypeName(const CAbstractFrameSubtype& subtype);
