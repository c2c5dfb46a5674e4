/*
 * Answers layout questions about pixel formats from one constant table indexed by format id. The
 * accessors go through FindFormat or FindPlane, which turn an unknown id or plane into a null
 * pointer or an all-zero descriptor, so the bounds checks live in these two places. There is no
 * mutable state, and the functions may be called in any order and from several threads.
 */
#include "portable-core/imageconversion/ImagePixelFormat.h"

#include <bit>

namespace {

// One plane's layout values; a missing plane is all zero.
struct PlaneDescriptor {
    // Components, colour channels and bytes are counted per element, the unit a plane row is made
    // of, which can cover more than one pixel.
    uint8_t components;
    uint8_t colorChannels;
    uint8_t bytes;
    // Subtracting the digit from 3 gives the shift of the accessors below: 3 gives 0, 2 gives 1.
    uint8_t horizontalDigit;  // 3 full resolution, 2 half
    uint8_t verticalDigit;
    // Bit 0 is set for a halved width, bit 1 for a halved height. It is kept apart from the digits
    // because packed 4:2:2 has half as many elements per row without being a subsampled plane.
    uint8_t subsampling;
};

struct FormatDescriptor {
    char family;
    uint8_t planeCount;
    PlaneDescriptor planes[4];
};

constexpr PlaneDescriptor kLuma{1, 1, 1, 3, 3, 0};
constexpr PlaneDescriptor kChroma420{1, 1, 1, 2, 2, 3};
constexpr PlaneDescriptor kChroma422{1, 1, 1, 2, 3, 1};
constexpr PlaneDescriptor kChromaPairs420{2, 2, 2, 2, 2, 3};
// One element is four bytes for two pixels: two Y, one U and one V. That makes 4 components but 3
// colour channels, and a row holds width / 2 elements.
constexpr PlaneDescriptor kPacked422{4, 3, 4, 2, 3, 0};
constexpr PlaneDescriptor kPixel24{3, 3, 3, 3, 3, 0};
constexpr PlaneDescriptor kPixel32{4, 4, 4, 3, 3, 0};
constexpr PlaneDescriptor kNone{0, 0, 0, 0, 0, 0};

// The position of a row is its format id, so the order has to match ImagePixelFormat. A new format
// needs its row at that position and a larger array size; the size also sets the range FindFormat
// accepts.
constexpr FormatDescriptor kFormats[20] = {
    {'_', 0, {kNone, kNone, kNone, kNone}},                                 // 0 any
    {'y', 3, {kLuma, kChroma420, kChroma420, kNone}},                       // 1 4:2:0 planar
    {'y', 3, {kLuma, kChroma422, kChroma422, kNone}},                       // 2 4:2:2 planar
    {'y', 3, {kLuma, kLuma, kLuma, kNone}},                                 // 3 4:4:4 planar
    {'y', 1, {kPacked422, kNone, kNone, kNone}},                            // 4 UYVY
    {'r', 1, {kPixel24, kNone, kNone, kNone}},                              // 5 RGB24
    {'r', 1, {kPixel32, kNone, kNone, kNone}},                              // 6 ARGB
    {'r', 1, {kPixel32, kNone, kNone, kNone}},                              // 7 BGRA
    {'r', 1, {kPixel32, kNone, kNone, kNone}},                              // 8 RGBA
    {'r', 1, {{3, 3, 2, 3, 3, 0}, kNone, kNone, kNone}},                    // 9 RGB 5-6-5
    {'y', 1, {kPixel24, kNone, kNone, kNone}},                              // 10 4:4:4 interleaved
    {'r', 3, {kLuma, kLuma, kLuma, kNone}},                                 // 11 RGB24 planar
    {'y', 2, {kLuma, kChromaPairs420, kNone, kNone}},                       // 12 semi-planar UV
    {'y', 2, {kLuma, kChromaPairs420, kNone, kNone}},                       // 13 semi-planar VU
    {'y', 2, {kLuma, kChromaPairs420, kNone, kNone}},                       // 14 tiled 64x32
    {'y', 2, {kLuma, kChromaPairs420, kNone, kNone}},                       // 15 tiled 64x16
    {'y', 1, {kPacked422, kNone, kNone, kNone}},                            // 16 YUYV
    {'y', 2, {{1, 1, 2, 3, 3, 0}, {2, 2, 4, 2, 2, 3}, kNone, kNone}},       // 17 16-bit semi-planar
    {'r', 1, {{4, 4, 8, 3, 3, 0}, kNone, kNone, kNone}},                    // 18 RGBA64
    {'y', 1, {kLuma, kNone, kNone, kNone}},                                 // 19 luma
};

const FormatDescriptor* FindFormat(int32_t pixelFormat)
{
    if (pixelFormat < 0 || pixelFormat >= static_cast<int32_t>(sizeof(kFormats) / sizeof(kFormats[0])))
        return nullptr;
    return &kFormats[pixelFormat];
}

// Returns a reference to constant data, never to a temporary. Planes past the format's own count
// are kNone in the table and look the same as an index out of range.
const PlaneDescriptor& FindPlane(int32_t pixelFormat, int plane)
{
    const FormatDescriptor* format = FindFormat(pixelFormat);
    if (!format || plane < 0 || plane > 3)
        return kNone;
    return format->planes[plane];
}

}  // namespace

int GetPlaneCount(int32_t pixelFormat)
{
    const FormatDescriptor* format = FindFormat(pixelFormat);
    return format ? format->planeCount : 0;
}

char GetFormatFamily(int32_t pixelFormat)
{
    const FormatDescriptor* format = FindFormat(pixelFormat);
    return format ? format->family : '_';
}

int GetComponentsPerElement(int32_t pixelFormat, int plane) { return FindPlane(pixelFormat, plane).components; }

int GetColorChannelsPerElement(int32_t pixelFormat, int plane)
{
    return FindPlane(pixelFormat, plane).colorChannels;
}

int GetBytesPerElement(int32_t pixelFormat, int plane) { return FindPlane(pixelFormat, plane).bytes; }

int GetHorizontalShift(int32_t pixelFormat, int plane)
{
    const PlaneDescriptor& descriptor = FindPlane(pixelFormat, plane);
    // The bytes tell a real plane from a missing one; without the test the zero digit of a missing
    // plane would give a shift of 3.
    return descriptor.bytes ? 3 - descriptor.horizontalDigit : 0;
}

int GetVerticalShift(int32_t pixelFormat, int plane)
{
    const PlaneDescriptor& descriptor = FindPlane(pixelFormat, plane);
    return descriptor.bytes ? 3 - descriptor.verticalDigit : 0;
}

int GetSubsamplingBits(int32_t pixelFormat, int plane) { return FindPlane(pixelFormat, plane).subsampling; }

int GetBitsPerComponent(int32_t pixelFormat, int plane)
{
    const PlaneDescriptor& descriptor = FindPlane(pixelFormat, plane);
    // A missing plane has to leave here: bit_width(0) - 1 is -1 and would spoil the shift below.
    if (descriptor.bytes == 0 || descriptor.components == 0)
        return 0;
    const int bitsLog = std::bit_width(8u * descriptor.bytes) - 1;
    const int componentsLog = std::bit_width(static_cast<unsigned>(descriptor.components)) - 1;
    // Both logarithms round down, so three-component elements work out as well: RGB24 has 24 bits,
    // giving 4 - 1 = 3 and 8 bits. RGB 5-6-5 has 16 bits, again 4 - 1, and answers 8 rather than
    // its real 5 or 6. RGBA64 gives 6 - 2 = 4, hence 16.
    return 1 << (bitsLog - componentsLog);
}
