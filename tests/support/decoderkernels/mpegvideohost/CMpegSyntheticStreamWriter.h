#pragma once

#include "tests/support/decoderkernels/CKernelBitWriter.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegVideoStandardTables.h"

#include <cstdint>
#include <vector>

// Writes MPEG-1 and MPEG-2 video streams syntax element by syntax element on
// the bit writer, with the standard's code tables: the streams no encoder at
// hand makes (field pictures, 16x8 and dual-prime prediction, skipped runs,
// concealment vectors, 4:4:4, MPEG-1 full-pel vectors, stuffing, address and
// coefficient escapes) and every invalid code the slice kernels must stop at.
// Blocks carry what the caller gives: intra blocks a DC differential and
// optional run-level pairs, coded non-intra blocks run-level pairs.

struct MpegSyntheticSequence {
    bool mpeg1 = false;
    int width = 64;
    int height = 48;
    int chromaFormat = 1;  // 1 4:2:0, 2 4:2:2, 3 4:4:4 (MPEG-2 only)
    bool progressiveSequence = true;
};

struct MpegSyntheticPicture {
    MpegPictureCodingType type = MpegPictureCodingType::I;
    int temporalReference = 0;
    // MPEG-2: the picture coding extension.
    int pictureStructure = 3;  // 1 top field, 2 bottom field, 3 frame
    bool topFieldFirst = true;
    bool framePredFrameDct = true;
    bool concealmentMotionVectors = false;
    int fCode[2][2] = {{15, 15}, {15, 15}};
    int intraDcPrecision = 0;
    bool qScaleType = false;
    bool intraVlcFormat = false;
    bool alternateScan = false;
    // MPEG-1: the picture header's vector fields.
    bool fullPelForwardVector = false;
    int forwardFCode = 1;
    bool fullPelBackwardVector = false;
    int backwardFCode = 1;
};

// One picture of a group, in coding order.
struct MpegSyntheticCodedPicture {
    MpegPictureCodingType type;
    int temporalReference;
};

// Coding order I0 P2 B1 P4 B3: display order 0..4.
inline constexpr MpegSyntheticCodedPicture kMpegSyntheticIpbGroup[] = {{MpegPictureCodingType::I, 0},
                                                                       {MpegPictureCodingType::P, 2},
                                                                       {MpegPictureCodingType::B, 1},
                                                                       {MpegPictureCodingType::P, 4},
                                                                       {MpegPictureCodingType::B, 3}};

// One motion vector as coded: the field select (when the syntax sends one),
// the two components' differences from their predictors, and dmvector values
// (dual prime).
struct MpegSyntheticVector {
    int fieldSelect = 0;
    int delta[2] = {0, 0};
    int dmv[2] = {0, 0};
};

struct MpegSyntheticBlock {
    int dcDifferential = 0;  // intra blocks
    struct Coefficient {
        int run;
        int level;
    };
    std::vector<Coefficient> coefficients;  // in scan order after the DC
};

struct MpegSyntheticMacroblock {
    int increment = 1;  // macroblock_address_increment (escapes written for more than 33)
    int stuffing = 0;   // macroblock_stuffing codes before it (MPEG-1)
    uint8_t type = kMpegMbIntra;  // kMpegMb* flags of Tables B-2 to B-4
    int motionType = 2;  // frame_motion_type / field_motion_type when sent: 1 field, 2 frame or 16x8, 3 dual prime
    int dctType = 0;     // when sent
    int quantiserScaleCode = 0;  // with kMpegMbQuant
    // [direction][vector]: forward then backward, first then second vector; concealment
    // vectors use the first forward vector.
    MpegSyntheticVector vectors[2][2];
    int codedBlockPattern = 0;  // with kMpegMbPattern
    std::vector<MpegSyntheticBlock> blocks;  // intra: every block; otherwise the coded ones
};

// The invalid codes of the slice kernels' exits.
enum class MpegSyntheticInvalidCode {
    AddressIncrement,   // looks up to 36
    MacroblockType,     // 0xFFFF
    MotionCode,         // 33
    CodedBlockPattern,  // 64 in 4:2:0
    Coefficient,        // 0xFFFF in Table B-15
};

class CMpegSyntheticStreamWriter {
public:
    explicit CMpegSyntheticStreamWriter(const MpegSyntheticSequence& sequence) : mSequence(sequence) {}

    // Sequence header (and, for MPEG-2, the sequence extension).
    void SequenceHeader();
    void GopHeader(bool closedGop = true);
    // Picture header (and, for MPEG-2, the picture coding extension).
    void PictureHeader(const MpegSyntheticPicture& picture);
    // verticalPosition counts macroblock rows from 1 (of the field in a field picture).
    void SliceHeader(int verticalPosition, int quantiserScaleCode);
    void Macroblock(const MpegSyntheticMacroblock& macroblock);
    void InvalidCode(MpegSyntheticInvalidCode code);
    // Raw bits, for damaged streams.
    void Bits(uint32_t value, int count) { mWriter.PutBits(value, count); }
    void SequenceEnd();

    size_t BitCount() const { return mWriter.BitCount(); }
    // The stream so far, ending at a byte boundary.
    std::vector<uint8_t> Bytes() const;
    int BlockCount() const { return mSequence.chromaFormat == 1 ? 6 : mSequence.chromaFormat == 2 ? 8 : 12; }

private:
    void StartCode(uint8_t code);
    void Code(const MpegVlcCode& code) { mWriter.PutBits(code.bits, code.length); }
    void AddressIncrement(int increment, int stuffing);
    void MotionComponent(int delta, int rSize);
    void IntraBlock(const MpegSyntheticBlock& block, int component);
    void Coefficients(const std::vector<MpegSyntheticBlock::Coefficient>& coefficients, bool intra, int table);
    void Escape(int run, int level);
    int RSize(int direction, int component) const;

    MpegSyntheticSequence mSequence;
    MpegSyntheticPicture mPicture;
    CKernelBitWriter mWriter;
};
