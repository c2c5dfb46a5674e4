#pragma once

#include <cstdint>

// What the shared MPEG video slice core reads, gathered once per slice from a
// unit's own records: each unit names its records its own way over the same
// layouts, and its kernel front fills this view field by field.

// The kinds of slice kernel: intra pictures only (S), P pictures (A), B pictures (B).
enum class MpegSliceKind { S, A, B };

// Result words of a slice kernel.
constexpr uint32_t kMpegResultEndedAtStartCode = 0x80000000u;
constexpr uint32_t kMpegResultNoMacroblock = 0x40000000u;

// Bits of the flags word the core reads (the MPEG-2 picture flag layout).
namespace MpegSliceFlags {
constexpr uint32_t kIntraDcShiftMask = 0x3;
constexpr uint32_t kQScaleType = 1u << 2;
constexpr uint32_t kAlternateScan = 1u << 3;
constexpr uint32_t kIntraVlcFormat = 1u << 4;
constexpr uint32_t kConcealmentVectors = 1u << 5;
constexpr uint32_t kFramePicture = 1u << 6;
constexpr uint32_t kTopFieldFirst = 1u << 7;
constexpr uint32_t kChromaHalfWidth = 1u << 8;
constexpr uint32_t kChromaHalfHeight = 1u << 9;
constexpr uint32_t kStructureTop = 1u << 10;
constexpr uint32_t kStructureBottom = 1u << 11;
constexpr uint32_t kRowAboveInWindow = 1u << 18;  // working flags of the filtered window outputs
}  // namespace MpegSliceFlags

// Macroblock mode entry bits.
namespace MpegModeBits {
constexpr uint16_t kIntra = 0x1;
constexpr uint16_t kPattern = 0x2;
constexpr uint16_t kMotionBackward = 0x4;
constexpr uint16_t kMotionForward = 0x8;
constexpr uint16_t kQuant = 0x10;
constexpr int kPredictionKindShift = 5;
constexpr uint16_t kPredictionKindMask = 0x60;
constexpr uint16_t kTwoVectors = 0x80;
constexpr uint16_t kFieldFormat = 0x100;
constexpr uint16_t kFieldSelect = 0x200;
constexpr uint16_t kDualPrime = 0x400;
constexpr uint16_t kSecondList = 0x800;  // field DCT: the second block list
constexpr int kLengthShift = 12;
constexpr uint16_t kInvalid = 0xFFFF;
}  // namespace MpegModeBits

// Block descriptor bits.
namespace MpegBlockBits {
constexpr uint16_t kComponentMask = 0x3;
constexpr uint16_t kRightHalf = 0x4;
constexpr int kRowOffsetShift = 3;
constexpr uint16_t kRowOffsetMask = 31;
constexpr uint16_t kLowerHalf = 0x100;
constexpr uint16_t kChromaStart = 0x200;
constexpr uint16_t kChromaPrediction = 0x400;
constexpr uint16_t kFieldRows = 0x800;
constexpr int kFieldRowsShift = 11;
constexpr uint16_t kFilterHint = 0x1000;  // in the word after a list's last descriptor
}  // namespace MpegBlockBits

// Values of the lookup tables that mark what is no code.
namespace MpegLookupValues {
constexpr uint8_t kIncrementStuffing = 34;
constexpr uint8_t kIncrementEscape = 35;
constexpr uint8_t kIncrementInvalid = 36;
constexpr uint8_t kCodedBlockPatternInvalid = 64;
constexpr uint8_t kMotionCodeInvalid = 33;
constexpr uint16_t kCoefficientOrdinaryLast = 0xFFFA;
constexpr uint16_t kCoefficientEscape = 0xFFFB;
constexpr uint16_t kCoefficientEndOfBlock2 = 0xFFFC;
constexpr uint16_t kCoefficientRun0Level1 = 0xFFFD;
constexpr uint16_t kCoefficientEndOfBlock4 = 0xFFFE;
constexpr uint16_t kCoefficientInvalid = 0xFFFF;
}  // namespace MpegLookupValues

// The inverse-DCT constants: one pointer per 16-byte vector of the unit's
// constant record, so that any naming of the same layout serves.
struct MpegIdctOperands {
    const int32_t* rowRounders[8];      // four lanes each, rows 0..7
    const int16_t* columnConstants[4];  // tan1, tan2, tan3MinusOne, cos4MinusOne; eight lanes each
    // Rows {0,4}, {1,7}, {2,6}, {3,5}: evenDirect, evenSwapped, oddDirect, oddSwapped.
    const int16_t* rowTables[4][4];
};

// A dct_dc_size lookup.
struct MpegDcSizeOperands {
    int32_t codeWidth;
    const uint8_t* sizeByPrefix;
    const uint8_t* codeLengthBySize;
};

struct MpegSliceTables {
    MpegIdctOperands idct;
    const int16_t* lumaOverflowThreshold;  // eight lanes
    const uint8_t* scanTables;             // [0..63] zigzag, [64..127] alternate
    const uint8_t* addressIncrementCodes;
    const uint8_t* addressIncrementLengths;
    const uint8_t* codedBlockPatternCodes;
    const uint8_t* codedBlockPatternLengths;
    const uint8_t* motionCodes;
    const uint8_t* motionCodeLengths;
    const uint16_t* coefficientTables[2];
    MpegDcSizeOperands dcSizeTables[3];
    const uint8_t* quantiserScaleTable;
};

struct MpegSliceView {
    // The picture.
    uint8_t* planes[3];
    int32_t lumaPitch;
    int32_t chromaPitch;
    int32_t mbWidth;
    int32_t mbHeight;
    int32_t macroblockLimit;
    uint32_t flags;
    uint32_t vectorPlanMask;
    uint32_t rSizeNibbles;
    int32_t* macroblockCounter;
    const uint8_t* weightingMatrices;  // intra luma, intra chroma, non-intra luma, non-intra chroma
    int32_t modeIndexBits;
    const uint16_t* modeEntries;
    const uint16_t* blockLists[2];
    MpegSliceTables tables;
    const uint8_t* referencePlanes[2][2][3];  // [direction][field][plane], line 0 of each field

    // The window output.
    uint8_t* windowPlanes[3];
    int32_t windowCropX;
    int32_t windowCropY;
    int32_t windowPitch;
    int32_t windowChromaPitch;
    int32_t activityThreshold;
    const float* detailRatios;  // four lanes, 16-byte aligned

    // The slice.
    const uint8_t* data;
    int32_t bitOffset;
    int32_t* bitOffsetOut;  // written on a clean end only
    int32_t sliceVerticalPosition;
    int32_t* quantiserScale;
    int32_t* firstMacroblockAddress;
    uint8_t* lumaOverflowMap;
    int16_t* coefficients;  // 16-byte aligned
    int16_t* prediction;    // 16-byte aligned
    uint8_t* macroblockScratch;  // luma, Cb, Cr areas of kMpegScratchAreaBytes, rows of 16 bytes
};

constexpr int kMpegScratchAreaBytes = 576;

// The macroblock rows of the picture being decoded (of the field in a field picture).
inline int32_t MpegSliceRowCount(uint32_t flags, int32_t mbHeight)
{
    return (flags & MpegSliceFlags::kFramePicture) ? mbHeight : mbHeight >> 1;
}
