#pragma once

#include <cstdint>

// Pixel-format ids of every image the converter and the frame library handle.
// Ids 0 to 19 have an entry in the per-plane descriptor table; any other id
// acts as a format without planes.
enum ImagePixelFormat : int32_t {
    kAnyFormat = 0,
    k420Planar = 1,
    k422Planar = 2,
    k444Planar = 3,
    k422UYVY = 4,
    kRGB24 = 5,
    kARGB = 6,
    kBGRA = 7,
    kRGBA = 8,
    kRGB565 = 9,
    k444Interleaved = 10,
    kRGB24Planar = 11,
    k420SemiPlanarUV = 12,
    k420SemiPlanarVU = 13,
    k420SemiPlanarUVTiled64x32Swizzled = 14,
    k420SemiPlanarUVTiled64x16 = 15,
    k422YUYV = 16,
    k420SemiPlanarUV16 = 17,
    kRGBA64 = 18,
    kLuma8 = 19,
    kInvalidFormat = 20,
};

// The component order that lays planes out in index order.
constexpr uint32_t kComponentOrderNormal = 0x0123;

// Digit i (0 to 3, most significant first) of a component order: the plane
// that comes i-th in memory.
constexpr int GetComponentOrderDigit(uint32_t componentOrder, int i)
{
    return static_cast<int>((componentOrder >> (12 - 4 * i)) & 15);
}

// Descriptor accessors: pure functions of the pixel-format id and the plane
// (0 to 3). Ids outside 0 to 19 and planes outside 0 to 3 answer 0 (family
// '_').
int GetPlaneCount(int32_t pixelFormat);
// 'y' for YUV, 'r' for RGB, '_' for none.
char GetFormatFamily(int32_t pixelFormat);
int GetComponentsPerElement(int32_t pixelFormat, int plane);
// As the components, except that packed 4:2:2 counts Y, U and V once (3).
int GetColorChannelsPerElement(int32_t pixelFormat, int plane);
int GetBytesPerElement(int32_t pixelFormat, int plane);
// A plane row holds (width >> horizontal shift) elements and the plane
// (height >> vertical shift) rows.
int GetHorizontalShift(int32_t pixelFormat, int plane);
int GetVerticalShift(int32_t pixelFormat, int plane);
// Bit 0: horizontally subsampled; bit 1: vertically subsampled (allocation
// heights halve by bit 1).
int GetSubsamplingBits(int32_t pixelFormat, int plane);
// 2^(floor(log2(8 x bytes)) - floor(log2(components))): 8, or 16 for the
// 16-bit formats; 0 for a missing plane.
int GetBitsPerComponent(int32_t pixelFormat, int plane);
