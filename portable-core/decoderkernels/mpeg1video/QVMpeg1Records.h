#pragma once

#include <cstddef>
#include <cstdint>

// The records of the MPEG-1 slice kernels (QV_MPEG1), fields in declared
// order; the caller builds them and the tables they point to, the kernels
// read them and write only what each field says.

struct QVMpeg1Tables;

// One code table looked up by the next indexBits bits of the stream.
struct QVMpeg1VlcTable {
    int32_t indexBits;  // at most 9
    const uint16_t* entries;
};

// dct_dc_size by the first three bits (9: a long code of leading ones) and
// the code length of each size.
struct QVMpeg1DcSizeTable {
    int32_t codeBits;  // 9 luma, 10 chroma
    const uint8_t* prefixSizes;
    const uint8_t* sizeLengths;
};

struct QVMpeg1BitReader {
    const uint8_t* data;
    int32_t bitPosition;  // written back only when a call ends at a start code
};

// One picture being decoded; shared by all of its slices.
struct QVMpeg1PictureParams {
    const uint8_t* forwardRef[6];   // Y, Cb, Cr of the first line set, then of the second
    const uint8_t* backwardRef[6];
    uint8_t* planes[3];
    uint8_t* outputPlanes[3];
    int32_t lumaStride;
    int32_t chromaStride;
    int32_t outputCropX;
    int32_t outputCropY;
    int32_t outputStride;
    int32_t outputChromaStride;
    const QVMpeg1Tables* tables;
    const uint8_t* quantMatrices;  // [256] by scan position: intra luma, intra chroma, non-intra luma, non-intra chroma
    const QVMpeg1VlcTable* mbTypeTable;
    const uint16_t* blockLists[2];
    float blockScale;
    int32_t filterThreshold;
    int32_t mbWidth;
    int32_t mbHeight;  // frame rows, also for field pictures
    int32_t mbLimit;
    uint32_t flags;
    uint32_t vectorModeWord;
    uint32_t fCodeWord;
    int32_t decodedMbCount;  // the only field the kernels write
};

// The kernel's scratch space, 16-byte aligned; its contents on entry do not matter.
struct alignas(16) QVMpeg1BlockBuffer {
    alignas(16) int16_t coefficients[64];
    alignas(16) int16_t prediction[64];
    alignas(16) uint8_t stagingY[576];  // rows of 16 bytes
    alignas(16) uint8_t stagingCb[576];
    alignas(16) uint8_t stagingCr[576];
    alignas(16) float scaleLanes[4];
};
static_assert(offsetof(QVMpeg1BlockBuffer, stagingCb) == offsetof(QVMpeg1BlockBuffer, stagingY) + 576);
static_assert(offsetof(QVMpeg1BlockBuffer, stagingCr) == offsetof(QVMpeg1BlockBuffer, stagingY) + 2 * 576);

// The caller's constant tables, read only; shared by any number of pictures,
// slices and threads.
struct alignas(16) QVMpeg1Tables {
    int32_t idctRowRounding[8][4];
    int16_t idctColumnConstants[4][8];  // K0..K3, each in 8 lanes
    int16_t idctRowTables[4][32];       // rows {0,4}, {1,7}, {2,6}, {3,5}
    int16_t lumaMapThreshold[8];
    const uint8_t* scanOrders;          // [128]: zigzag, alternate
    const uint8_t* mbIncrementCodes;    // [1024]
    const uint8_t* mbIncrementLengths;
    const uint8_t* codedBlockPatternTable;
    const uint8_t* codedBlockPatternLengths;
    const uint8_t* motionCodeTable;
    const uint8_t* motionCodeLengths;
    const uint16_t* coefficientTables[2];  // [768] each: dct_coeff_next, alternate intra
    QVMpeg1DcSizeTable dcSizeTables[3];    // by plane number
    const uint8_t* quantiserScaleTable;    // [64]
};

// One slice call.
struct QVMpeg1SliceJob {
    QVMpeg1PictureParams* picture;
    QVMpeg1BitReader* reader;
    uint8_t* lumaMap;  // one bit per macroblock address: bit 0x80 >> (A & 7) of byte A >> 3
    QVMpeg1BlockBuffer* blockBuffer;
    int32_t sliceRow;        // slice_vertical_position, from 1
    int32_t quantiserScale;  // the value, not the code; in and out
    int32_t firstMbAddress;  // out
    uint32_t result;         // stored by the entry function
};

// A block descriptor of a block list.
using QVMpeg1BlockDesc = uint16_t;

// Flags word bits.
constexpr uint32_t QVMPEG1_DC_SHIFT_MASK = 0x3;
constexpr uint32_t QVMPEG1_NONLINEAR_QSCALE = 0x4;
constexpr uint32_t QVMPEG1_ALTERNATE_SCAN = 0x8;
constexpr uint32_t QVMPEG1_INTRA_VLC_ALT = 0x10;
constexpr uint32_t QVMPEG1_CONCEALMENT_VECTORS = 0x20;
constexpr uint32_t QVMPEG1_FRAME_PICTURE = 0x40;
constexpr uint32_t QVMPEG1_CHROMA_HALF_WIDTH = 0x100;
constexpr uint32_t QVMPEG1_CHROMA_HALF_HEIGHT = 0x200;
constexpr uint32_t QVMPEG1_SECOND_FIELD_LINES = 0x800;
constexpr uint32_t QVMPEG1_OUTPUT_ROW_ABOVE = 0x40000;

// macroblock_type entry bits; bits 12-15 hold the code length, 0xFFFF no code.
constexpr uint16_t QVMPEG1_MB_INTRA = 0x1;
constexpr uint16_t QVMPEG1_MB_PATTERN = 0x2;
constexpr uint16_t QVMPEG1_MB_BACKWARD = 0x4;
constexpr uint16_t QVMPEG1_MB_FORWARD = 0x8;
constexpr uint16_t QVMPEG1_MB_QUANT = 0x10;
constexpr uint16_t QVMPEG1_MB_NO_PRED_A = 0x20;
constexpr uint16_t QVMPEG1_MB_NO_PRED_B = 0x40;
constexpr uint16_t QVMPEG1_MB_SECOND_VECTOR = 0x80;
constexpr uint16_t QVMPEG1_MB_FIELD_VECTOR = 0x100;
constexpr uint16_t QVMPEG1_MB_FIELD_SELECT = 0x200;
constexpr uint16_t QVMPEG1_MB_DUAL_PRIME = 0x400;
constexpr uint16_t QVMPEG1_MB_BLOCK_LIST_1 = 0x800;

// Block descriptor bits, and the list word after a list's descriptors.
constexpr uint16_t QVMPEG1_BLOCK_PLANE_MASK = 0x3;
constexpr uint16_t QVMPEG1_BLOCK_RIGHT = 0x4;
constexpr uint16_t QVMPEG1_BLOCK_ROW_MASK = 0xF8;
constexpr uint16_t QVMPEG1_BLOCK_ODD_LINES = 0x100;
constexpr uint16_t QVMPEG1_BLOCK_NEXT_GEOMETRY = 0x200;
constexpr uint16_t QVMPEG1_BLOCK_CHROMA_PRED = 0x400;
constexpr uint16_t QVMPEG1_BLOCK_FIELD_STEP = 0x800;
constexpr uint16_t QVMPEG1_LIST_FORCE_FILTER = 0x1000;

// Prediction code bits: the 4-bit code of each line pointer of a block is a
// sum of these.
constexpr uint32_t QVMPEG1_PRED_ON = 0x4;      // predict these rows
constexpr uint32_t QVMPEG1_PRED_HALF_X = 0x2;  // horizontal half-sample position
constexpr uint32_t QVMPEG1_PRED_HALF_Y = 0x1;  // vertical half-sample position

// The top entries of the coefficient tables.
constexpr uint16_t QVMPEG1_ESCAPE_ENTRY = 0xFFFB;
constexpr uint16_t QVMPEG1_EOB2_ENTRY = 0xFFFC;
constexpr uint16_t QVMPEG1_RUN0_LEVEL1_ENTRY = 0xFFFD;
constexpr uint16_t QVMPEG1_EOB4_ENTRY = 0xFFFE;
constexpr uint16_t QVMPEG1_INVALID_ENTRY = 0xFFFF;

// Result bits; bits 0-29 hold a macroblock address.
constexpr uint32_t QVMPEG1_RESULT_START_CODE = 0x80000000u;
constexpr uint32_t QVMPEG1_RESULT_NOTHING_DECODED = 0x40000000u;
