#pragma once

#include "portable-core/decoderkernels/common/KernelBitCursor.h"

#include <cstddef>
#include <cstdint>

// The records of the MPEG-2 slice kernels (QV_MPEG2), fields in declared
// order; the caller builds them and the decode tables they point to, the
// kernels read them and write only what each field says.

// The placement word of one 8x8 block in a block list: bits 0-1 component
// (0 Y, 1 Cb, 2 Cr), 2 right half, 3-7 row offset, 8 lower half, 9 chroma
// start, 10 chroma prediction, 11 field rows.
using BlockDescriptor = uint16_t;

// One macroblock_modes() lookup entry: bits 0-4 intra, pattern, motion
// backward, motion forward, quant; 5-6 prediction kind; 7 two vectors; 8
// field format; 9 field select; 10 dual prime; 11 field DCT; 12-15 length.
// 0xFFFF: no valid code.
using MacroblockMode = uint16_t;

struct alignas(16) IdctRowTable {
    int16_t evenDirect[8];
    int16_t evenSwapped[8];
    int16_t oddDirect[8];
    int16_t oddSwapped[8];
};

// The inverse-DCT constants, read with aligned vector loads.
struct alignas(16) IdctConstants {
    int32_t rowRounders[8][4];  // per coefficient row, one value per output pair
    int16_t tan1[8];            // 13036 in every lane
    int16_t tan2[8];            // 27146
    int16_t tan3MinusOne[8];    // -21746
    int16_t cos4MinusOne[8];    // -19195
    IdctRowTable rowTables[4];  // rows {0,4}, {1,7}, {2,6}, {3,5}
};
static_assert(sizeof(IdctConstants) == 448);

// dct_dc_size by the first three bits (9: a long code of leading ones) and
// the code length of each size.
struct DcSizeTable {
    int32_t codeWidth;  // 9 luma, 10 chroma
    const uint8_t* sizeByPrefix;
    const uint8_t* codeLengthBySize;
};

struct MacroblockModeTable {
    int32_t indexBits;  // at most 9
    const MacroblockMode* entries;
};

// The caller's decode tables, read only; shared by any number of pictures,
// slices and threads.
struct alignas(16) Mpeg2DecodeTables {
    IdctConstants idctConstants;
    int16_t lumaOverflowThreshold[8];        // read unaligned
    const uint8_t* scanTables;               // [128]: zigzag, alternate
    const uint8_t* addressIncrementCodes;    // [1024]
    const uint8_t* addressIncrementLengths;  // [37]
    const uint8_t* codedBlockPatternCodes;   // [512]
    const uint8_t* codedBlockPatternLengths; // [64]
    const uint8_t* motionCodes;              // [1024]
    const uint8_t* motionCodeLengths;        // [33]
    const uint16_t* coefficientTables[2];    // [768] each: Table B-14, Table B-15
    DcSizeTable dcSizeTables[3];             // luma, Cb, Cr
    const uint8_t* quantiserScaleTable;      // [64]
};
static_assert(offsetof(Mpeg2DecodeTables, lumaOverflowThreshold) == sizeof(IdctConstants));

// One picture being decoded; shared by all of its slices.
struct Mpeg2PictureContext {
    const uint8_t* referencePlanes[2][2][3];  // [direction][field][plane], line 0 of each field
    uint8_t* picturePlanes[3];                // line 0 of the frame
    uint8_t* windowPlanes[3];
    int32_t lumaPitch;
    int32_t chromaPitch;
    int32_t windowCropX;
    int32_t windowCropY;
    int32_t windowPitch;
    int32_t windowChromaPitch;
    const Mpeg2DecodeTables* tables;
    const uint8_t* weightingMatrices;  // [256] by scan position: intra luma, intra chroma, non-intra luma, non-intra chroma
    const MacroblockModeTable* macroblockModeTable;
    const BlockDescriptor* const* blockLists;  // [0] frame DCT, [1] field DCT
    float detailRatio;
    int32_t activityThreshold;
    int32_t mbWidth;
    int32_t mbHeight;         // frame rows, also for field pictures
    int32_t macroblockLimit;  // macroblocks of the picture being decoded
    int32_t pictureFlags;
    uint32_t vectorPlanMask;
    uint32_t rSizeNibbles;
    int32_t macroblockCounter;  // the only field the kernels write
};

// pictureFlags bits.
namespace Mpeg2PictureFlags {
constexpr int32_t kIntraDcShiftMask = 0x3;  // 3 - intra_dc_precision
constexpr int32_t kQScaleType = 1 << 2;
constexpr int32_t kAlternateScan = 1 << 3;
constexpr int32_t kIntraVlcFormat = 1 << 4;
constexpr int32_t kConcealmentMotionVectors = 1 << 5;
constexpr int32_t kFramePicture = 1 << 6;
constexpr int32_t kTopFieldFirst = 1 << 7;
constexpr int32_t kChromaHalfWidth = 1 << 8;
constexpr int32_t kChromaHalfHeight = 1 << 9;
constexpr int32_t kStructureTop = 1 << 10;
constexpr int32_t kStructureBottom = 1 << 11;
}  // namespace Mpeg2PictureFlags

// The kernel's work area, 16-byte aligned; its contents on entry do not matter.
struct alignas(16) Mpeg2SliceWork {
    alignas(16) int16_t coefficients[64];
    alignas(16) int16_t prediction[64];
    alignas(16) uint8_t macroblockScratch[3][576];  // luma, Cb, Cr: rows of 16 bytes
    alignas(16) float detailRatios[4];
};
static_assert(offsetof(Mpeg2SliceWork, macroblockScratch) == 256);
static_assert(offsetof(Mpeg2SliceWork, detailRatios) == 256 + 3 * 576);

// One slice call.
struct Mpeg2SliceParams {
    Mpeg2PictureContext* context;
    KernelBitCursor* cursor;  // advanced only on a clean end
    uint8_t* lumaOverflowMap;  // one bit per macroblock address: bit 0x80 >> (A & 7) of byte A >> 3
    Mpeg2SliceWork* workBuffer;
    int32_t sliceVerticalPosition;   // from 1; a row of the field in a field picture
    int32_t quantiserScale;          // the value, not the code; in and out
    int32_t firstMacroblockAddress;  // out
    uint32_t result;                 // stored by the entry wrapper
};

// Result words.
constexpr uint32_t ResultEndedAtStartCode = 0x80000000u;
constexpr uint32_t ResultNoMacroblock = 0x40000000u;

// The unit's nine constants: the count 8, then eight values.
struct Mpeg2UnitConstants {
    int32_t values[9];
};
