#pragma once

#include "tests/support/decoderkernels/mpegvideohost/MpegVideoStandardTables.h"

#include <cstdint>
#include <vector>

// macroblock_modes() lookup tables: one 16-bit entry per 9-bit index decodes
// macroblock_type with the motion type and dct_type that follow it.

// What decides a picture's table.
struct MpegModeTableOptions {
    MpegPictureCodingType codingType = MpegPictureCodingType::I;
    int pictureStructure = 3;        // 1 top field, 2 bottom field, 3 frame
    bool framePredFrameDct = true;   // frame pictures: no motion type, no dct_type
};

// One valid bit string (macroblock_type code, motion type, dct_type) and its entry.
struct MpegModeString {
    uint32_t bits;
    int length;
    uint16_t entry;
};

namespace MpegMacroblockModeTables {

constexpr int kIndexBits = 9;
constexpr uint16_t kInvalid = 0xFFFF;

// MacroblockMode bits of the MPEG-2 kernels.
constexpr uint16_t kIntra = 0x1;
constexpr uint16_t kPattern = 0x2;
constexpr uint16_t kMotionBackward = 0x4;
constexpr uint16_t kMotionForward = 0x8;
constexpr uint16_t kQuant = 0x10;
constexpr uint16_t kPredictionKindShift = 5;
constexpr uint16_t kTwoVectors = 0x80;
constexpr uint16_t kFieldFormat = 0x100;
constexpr uint16_t kFieldSelect = 0x200;
constexpr uint16_t kDualPrime = 0x400;
constexpr uint16_t kFieldDct = 0x800;
constexpr uint16_t kLengthShift = 12;
constexpr uint16_t kFrame = 0, kField = 1, kDualPrimeKind = 2, k16x8 = 3;  // predictionKind

// QV_MPEG1 entry bits.
constexpr uint16_t kQvMpeg1NoPredA = 0x20;
constexpr uint16_t kQvMpeg1NoPredB = 0x40;
constexpr uint16_t kQvMpeg1SecondVector = 0x80;
constexpr uint16_t kQvMpeg1FieldVector = 0x100;
constexpr uint16_t kQvMpeg1FieldSelect = 0x200;
constexpr uint16_t kQvMpeg1DualPrime = 0x400;
constexpr uint16_t kQvMpeg1BlockList1 = 0x800;

// Every valid string of the MPEG-2 syntax (Tables B-2 to B-4 with
// frame_motion_type/field_motion_type of Tables 6-17 and 6-18 and dct_type)
// and its MacroblockMode entry. Reserved motion types and dual prime outside
// P pictures have no string.
std::vector<MpegModeString> Mpeg2Strings(const MpegModeTableOptions& options);
// The 2^9 entries: every index that begins a string holds its entry, every other 0xFFFF.
std::vector<uint16_t> Mpeg2Table(const MpegModeTableOptions& options);

// QV_MPEG1's entries (Tables B.2a to B.2c). MPEG-1 pictures (frame pictures
// with framePredFrameDct) take the codes alone. In an MPEG-2 frame picture
// without framePredFrameDct, dct_type is folded into the code length (1 sets
// the second block list) and so is the frame motion type 10; field and dual
// prime motion, which these kernels cannot read, have no string. Intra
// entries of field pictures carry the field select bit of concealment vectors.
std::vector<MpegModeString> QvMpeg1Strings(const MpegModeTableOptions& options);
std::vector<uint16_t> QvMpeg1Table(const MpegModeTableOptions& options);

// The entries that a table built from strings holds, each index filled by
// the string it begins with.
std::vector<uint16_t> TableFromStrings(const std::vector<MpegModeString>& strings);

}  // namespace MpegMacroblockModeTables
