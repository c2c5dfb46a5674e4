#pragma once

#include <cstdint>

#include "platform/metal/MTLPixelFormat.h"
#include "portable-core/imageconversion/CImageFormat.h"

// How a set of textures stands for a pixel format: the textures as they are,
// the channel orders of the 32-bit formats, the planar and packed YUV
// layouts.
enum MetalPlaneLayout : int32_t {
    kMetalLayoutAsIs = 0,
    kMetalLayoutARGB = 1,
    kMetalLayoutBGRA = 2,
    kMetalLayoutPlanar444 = 3,
    kMetalLayoutPlanar422OrUYVY = 4,
    kMetalLayoutYUYV = 5,
    kMetalLayout420 = 6,
    kMetalLayoutNV21 = 7,
};

// The textures (up to 3, one per plane) that alias a format's planes, as
// normalised or integer and, for 8-bit channels, sRGB formats; answers their
// count, 0 (with layout kMetalLayout420) for a format without textures. The
// component order is not read.
int GetMetalTextureFormatsForPixelFormat(const CImageFormat& format, MTLPixelFormat* textureFormats,
                                         int32_t* layout, bool normalised, bool sRGB);
// The format a set of textures stands for (format 0 for none, with both
// flags clear); the flags tell whether they are normalised and sRGB.
CImageFormat GetPixelFormatForMetalTextures(int textureCount, const MTLPixelFormat* textureFormats, int32_t layout,
                                            bool* normalised, bool* sRGB);

// The components of each plane as decimal digits (111 for three one-channel
// planes, 12 for luma and interleaved chroma); 0 for a packed 4:2:2, 5-6-5
// or tiled format and for unknown ids.
int32_t GetPlaneComponentLayout(int32_t pixelFormat);
