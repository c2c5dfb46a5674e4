#pragma once

#include <cstddef>
#include <cstdint>

// The FourCCs the colour-space transform's frame layout knows, one row of
// 48 bytes each.

enum class UCCColorFamily : int32_t { YUV = 1, RGB = 2, XYZ = 3 };

// How a FourCC's planes are laid out (strides, offsets, plane heights).
enum class UCCLayoutGroup : int32_t {
    Packed1x, Packed2x, Packed3x, Packed4x, Packed6x, Packed8x, Packed16x, Y41P, V210,
    NV12, P010, P210, NV24, I420, I422, I444, W0, W2, W4, YUV9, IMC1, IMC2, P410, P411, P211,
};

// Sampling classes whose pictures need an even height, and the one whose
// height must be a multiple of 4.
constexpr int32_t kUCCSamplingEvenHeight420 = 1;
constexpr int32_t kUCCSamplingEvenHeight410 = 5;
constexpr int32_t kUCCSamplingHeightBy4 = 7;

struct UCCFourCCTableRow {
    uint32_t fourCC;
    UCCColorFamily family;
    int32_t bitsPerComponent;
    int32_t samplingClass;
    int32_t bitsPerPixel;
    int32_t widthGranularity;
    UCCLayoutGroup layout;
    char name[20];
};
static_assert(sizeof(UCCFourCCTableRow) == 48, "a table row is 48 bytes");

constexpr uint32_t UCCFourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8
        | static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

constexpr size_t kUCCFourCCTableSize = 136;
extern const UCCFourCCTableRow kUCCFourCCTable[kUCCFourCCTableSize];

// The first row of a FourCC, or null.
const UCCFourCCTableRow* UCCFindFourCC(uint32_t fourCC);
