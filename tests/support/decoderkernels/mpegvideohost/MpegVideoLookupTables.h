#pragma once

#include "tests/support/decoderkernels/mpegvideohost/MpegVideoStandardTables.h"

#include <array>
#include <cstdint>
#include <span>

// The decode tables of the MPEG video slice kernels in their lookup forms,
// built from the standard's code lists as plain arrays: the kernels' records
// point at these arrays. An index that begins no code holds the invalid
// value of its table (36, 64, 33 or 0xFFFF), never a value that decodes.

// The inverse-DCT constants in the layout the kernels read (16-byte aligned
// vectors in declared order): row rounders, the four column constants in
// eight lanes each, and the row tables for rows {0,4}, {1,7}, {2,6}, {3,5},
// each evenDirect, evenSwapped, oddDirect, oddSwapped.
struct alignas(16) MpegIdctConstantValues {
    int32_t rowRounders[8][4];
    int16_t tan1[8];
    int16_t tan2[8];
    int16_t tan3MinusOne[8];
    int16_t cos4MinusOne[8];
    int16_t rowTables[4][4][8];
};
static_assert(sizeof(MpegIdctConstantValues) == 448);

// A dct_dc_size lookup: the width looked at, the size by the first three
// bits (9 for 111, the long codes) and the code length of each size.
struct MpegDcSizeTableValues {
    int32_t codeWidth = 0;
    std::array<uint8_t, 8> sizeByPrefix{};
    std::array<uint8_t, 12> codeLengthBySize{};
};

namespace MpegVideoLookupTables {

constexpr uint8_t kInvalidAddressIncrement = 36;
constexpr uint8_t kInvalidCodedBlockPattern = 64;
constexpr uint8_t kInvalidMotionCode = 33;
constexpr uint16_t kCoefficientEscape = 0xFFFB;
constexpr uint16_t kCoefficientEndOfBlock2 = 0xFFFC;
constexpr uint16_t kCoefficientRun0Level1 = 0xFFFD;
constexpr uint16_t kCoefficientEndOfBlock4 = 0xFFFE;
constexpr uint16_t kInvalidEntry = 0xFFFF;

// macroblock_address_increment: indexed by the 11 bits at the cursor when the
// first is 0; values 1-33, 34 stuffing, 35 escape, 36 no code.
std::array<uint8_t, 1024> AddressIncrementCodes();
std::array<uint8_t, 37> AddressIncrementLengths();
// coded_block_pattern by the next 9 bits: 1-63, and 64 for every other index
// (the 4:2:2/4:4:4 code 0000 0000 1 included); lengths by value, entry 0: 9.
std::array<uint8_t, 512> CodedBlockPatternCodes();
std::array<uint8_t, 64> CodedBlockPatternLengths();
// motion_code + 16 by the ten bits after a leading 0 bit, 33 where no code
// begins; lengths by value, the leading 0 and the sign bit counted.
std::array<uint8_t, 1024> MotionCodes();
std::array<uint8_t, 33> MotionCodeLengths();
// Table B-14 (table 0) or B-15 (table 1) in the 768-entry form: index
// 64 (z - 1) + t, z the run of equal leading bits (at most 12), t the six bits
// after it.
std::array<uint16_t, 768> CoefficientTable(int table);
// The index the next bits form (bits left-aligned in a 32-bit peek).
int CoefficientIndex(uint32_t peek);
// dct_dc_size of luma (Table B-12, width 9) or chroma (Table B-13, width 10).
MpegDcSizeTableValues DcSizeTable(bool chroma);
// quantiser_scale by [32 q_scale_type + quantiser_scale_code]; entries 0 and 32 are 0.
std::array<uint8_t, 64> QuantiserScaleTable();
// [0..63] zigzag, [64..127] alternate: the raster index of each scan position.
std::array<uint8_t, 128> ScanTables();
// Four matrices of 64 in the order intra luma, intra chroma, non-intra luma,
// non-intra chroma, each given in the order the stream sends matrices
// (zigzag), returned indexed by scan position of the scan in use.
std::array<uint8_t, 256> WeightingMatrices(std::span<const uint8_t, 64> intraLuma,
                                           std::span<const uint8_t, 64> intraChroma,
                                           std::span<const uint8_t, 64> nonIntraLuma,
                                           std::span<const uint8_t, 64> nonIntraChroma, bool alternateScan);
// The default matrices in stream (zigzag) order.
std::array<uint8_t, 64> DefaultIntraMatrixZigzag();
std::array<uint8_t, 64> DefaultNonIntraMatrixZigzag();
// The inverse-DCT constants: weights from the cosine formula, column
// constants 13036, 27146, -21746, -19195 and the rounder set 65536, 5120,
// 4096, 3072, 2048, 1024, 1024, 1024.
MpegIdctConstantValues IdctConstants();

}  // namespace MpegVideoLookupTables
