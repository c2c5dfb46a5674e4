#pragma once

#include <cstdint>
#include <span>

// The code tables and constants of ISO/IEC 13818-2 (and the MPEG-1 forms of
// ISO/IEC 11172-2) as plain lists of codes, the source every lookup form is
// built from and the code book of the synthetic-stream writer.

// A variable-length code: its bits right-aligned in bits, its length, and the
// value it stands for.
struct MpegVlcCode {
    uint32_t bits;
    uint8_t length;
    int16_t value;
};

// A run-level code of Tables B-14 and B-15, without its sign bit.
struct MpegCoefficientCode {
    uint32_t bits;
    uint8_t length;
    uint8_t run;
    uint8_t level;
};

// macroblock_type codes: the flags of Tables B-2 to B-4 (B.2a to B.2c of
// ISO/IEC 11172-2 have the same codes).
enum MpegMacroblockTypeFlag : uint8_t {
    kMpegMbIntra = 0x01,
    kMpegMbPattern = 0x02,
    kMpegMbBackward = 0x04,
    kMpegMbForward = 0x08,
    kMpegMbQuant = 0x10,
};

struct MpegMacroblockTypeCode {
    uint32_t bits;
    uint8_t length;
    uint8_t flags;
};

enum class MpegPictureCodingType { I = 1, P = 2, B = 3 };

namespace MpegVideoStandardTables {

// Table B-1: increments 1 to 33, then macroblock_escape (value 35) and the
// MPEG-1 macroblock_stuffing (value 34).
std::span<const MpegVlcCode> AddressIncrementCodes();
constexpr int kAddressIncrementStuffing = 34;
constexpr int kAddressIncrementEscape = 35;

// Tables B-2 (I), B-3 (P), B-4 (B) without the spatial scalability types.
std::span<const MpegMacroblockTypeCode> MacroblockTypeCodes(MpegPictureCodingType type);

// Table B-9: coded_block_pattern 1 to 63, and 0 (0000 0000 1, outside 4:2:0).
std::span<const MpegVlcCode> CodedBlockPatternCodes();

// Table B-10: motion_code -16 to 16, the sign bit included in each code.
std::span<const MpegVlcCode> MotionCodes();

// Table B-11: dmvector -1, 0, +1.
std::span<const MpegVlcCode> DmvectorCodes();

// Tables B-12 (luma) and B-13 (chroma): dct_dc_size 0 to 11.
std::span<const MpegVlcCode> DcSizeCodes(bool chroma);

// Tables B-14 (table 0) and B-15 (table 1): the 111 run-level codes each.
std::span<const MpegCoefficientCode> CoefficientCodes(int table);
// The special codes of both tables.
constexpr MpegVlcCode kCoefficientEscape{0x01, 6, 0};          // 0000 01
constexpr MpegVlcCode kEndOfBlockB14{0x2, 2, 0};               // 10
constexpr MpegVlcCode kEndOfBlockB15{0x6, 4, 0};               // 0110
constexpr MpegVlcCode kFirstCoefficientB14{0x1, 1, 0};         // 1s: run 0, level 1, first of a non-intra block

// Scans of 7.3: entry p is the raster index (8v + u) that scan position p addresses.
std::span<const uint8_t, 64> ZigzagScan();
std::span<const uint8_t, 64> AlternateScan();

// The default intra matrix in raster order (the default non-intra one is 16 throughout).
std::span<const uint8_t, 64> DefaultIntraMatrix();
constexpr uint8_t kDefaultNonIntraWeight = 16;

// Table 7-6: quantiser_scale by [q_scale_type][quantiser_scale_code]; code 0 is forbidden.
int QuantiserScale(int qScaleType, int quantiserScaleCode);

}  // namespace MpegVideoStandardTables
