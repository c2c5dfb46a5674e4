/*
 * Turns descriptions of sequences, pictures and macroblocks into MPEG video bits, one syntax
 * element after another. The sequence settings are fixed at construction, while PictureHeader
 * stores the picture whose settings the later macroblocks are coded with, so it has to come before
 * them. Macroblock takes each code from the standard tables and hands its blocks on to IntraBlock
 * or Coefficients. Values with no code in the table searched end in an exception, except
 * coefficients, which fall back to the escape form.
 */
#include "tests/support/decoderkernels/mpegvideohost/CMpegSyntheticStreamWriter.h"

#include <cstdlib>
#include <stdexcept>

namespace S = MpegVideoStandardTables;

namespace {

// Linear search by decoded value. The result refers into the table behind the span, and a value
// the table lacks throws, so a bad description cannot silently give a wrong stream.
const MpegVlcCode& FindValue(std::span<const MpegVlcCode> codes, int value)
{
    for (const MpegVlcCode& c : codes)
        if (c.value == value)
            return c;
    throw std::invalid_argument("no code for the value");
}

}  // namespace

void CMpegSyntheticStreamWriter::StartCode(uint8_t code)
{
    // Slices and headers can end at any bit, so zero bits fill the last byte before the
    // byte-aligned prefix.
    mWriter.AlignToByte(0);
    mWriter.PutBits(0x000001, 24);
    mWriter.PutBits(code, 8);
}

void CMpegSyntheticStreamWriter::SequenceHeader()
{
    StartCode(0xB3);
    // Only the low 12 bits fit here; the sequence extension sends the rest. A width of 4100 goes
    // out as 4 here and 1 there.
    mWriter.PutBits(uint32_t(mSequence.width) & 0xFFF, 12);
    mWriter.PutBits(uint32_t(mSequence.height) & 0xFFF, 12);
    mWriter.PutBits(1, 4);        // square samples
    mWriter.PutBits(3, 4);        // 25 frames a second
    mWriter.PutBits(0x3FFFF, 18); // variable bit rate
    mWriter.PutBits(1, 1);        // marker
    mWriter.PutBits(112, 10);
    mWriter.PutBits(0, 1);        // constrained_parameters_flag
    mWriter.PutBits(0, 2);        // default matrices
    if (mSequence.mpeg1)
        return;
    StartCode(0xB5);
    mWriter.PutBits(1, 4);
    // The profile and level indication follows the chroma format, so that the declared profile
    // admits it.
    mWriter.PutBits(mSequence.chromaFormat == 1 ? 0x48u : mSequence.chromaFormat == 2 ? 0x85u : 0x14u, 8);
    mWriter.PutBit(mSequence.progressiveSequence);
    mWriter.PutBits(uint32_t(mSequence.chromaFormat), 2);
    mWriter.PutBits(uint32_t(mSequence.width) >> 12, 2);
    mWriter.PutBits(uint32_t(mSequence.height) >> 12, 2);
    mWriter.PutBits(0, 12);
    mWriter.PutBits(1, 1);
    mWriter.PutBits(0, 8);
    mWriter.PutBits(0, 1);  // low_delay
    mWriter.PutBits(0, 7);
}

void CMpegSyntheticStreamWriter::GopHeader(bool closedGop)
{
    StartCode(0xB8);
    mWriter.PutBits(1u << 12, 25);  // time code 00:00:00:00 with its marker bit
    mWriter.PutBit(closedGop);
    mWriter.PutBit(false);
}

void CMpegSyntheticStreamWriter::PictureHeader(const MpegSyntheticPicture& picture)
{
    // Kept for the macroblocks that follow: their type table, vector layout, r_size and
    // coefficient table all depend on it.
    mPicture = picture;
    const int type = int(picture.type);
    StartCode(0x00);
    mWriter.PutBits(uint32_t(picture.temporalReference), 10);
    mWriter.PutBits(uint32_t(type), 3);
    mWriter.PutBits(0xFFFF, 16);
    if (type == 2 || type == 3) {
        mWriter.PutBit(mSequence.mpeg1 && picture.fullPelForwardVector);
        // MPEG-2 moves the vector ranges to the coding extension, and the host rejects a picture
        // whose old fields are not 0 and 7.
        mWriter.PutBits(mSequence.mpeg1 ? uint32_t(picture.forwardFCode) : 7, 3);
    }
    if (type == 3) {
        mWriter.PutBit(mSequence.mpeg1 && picture.fullPelBackwardVector);
        mWriter.PutBits(mSequence.mpeg1 ? uint32_t(picture.backwardFCode) : 7, 3);
    }
    mWriter.PutBit(false);  // extra_bit_picture
    if (mSequence.mpeg1)
        return;
    StartCode(0xB5);
    mWriter.PutBits(8, 4);
    for (int s = 0; s < 2; ++s)
        for (int t = 0; t < 2; ++t)
            mWriter.PutBits(uint32_t(picture.fCode[s][t]), 4);
    mWriter.PutBits(uint32_t(picture.intraDcPrecision), 2);
    mWriter.PutBits(uint32_t(picture.pictureStructure), 2);
    // The flag has a meaning for frame pictures only, so a field picture sends 0 whatever the
    // caller set.
    mWriter.PutBit(picture.pictureStructure == 3 && picture.topFieldFirst);
    mWriter.PutBit(picture.framePredFrameDct);
    mWriter.PutBit(picture.concealmentMotionVectors);
    mWriter.PutBit(picture.qScaleType);
    mWriter.PutBit(picture.intraVlcFormat);
    mWriter.PutBit(picture.alternateScan);
    mWriter.PutBit(false);  // repeat_first_field
    const bool progressiveFrame = mSequence.progressiveSequence;
    // In 4:2:0 this bit has to equal progressive_frame, and in the other formats it is 0.
    mWriter.PutBit(mSequence.chromaFormat == 1 && progressiveFrame);  // chroma_420_type
    mWriter.PutBit(progressiveFrame);
    mWriter.PutBit(false);  // composite_display_flag
}

void CMpegSyntheticStreamWriter::SliceHeader(int verticalPosition, int quantiserScaleCode)
{
    // The row travels as the start code's value byte. Macroblock bits follow the header without
    // alignment, at bit 38 of the unit: 32 + 5 + 1.
    StartCode(uint8_t(verticalPosition));
    mWriter.PutBits(uint32_t(quantiserScaleCode), 5);
    mWriter.PutBit(false);  // extra_bit_slice
}

void CMpegSyntheticStreamWriter::SequenceEnd()
{
    StartCode(0xB7);
}

std::vector<uint8_t> CMpegSyntheticStreamWriter::Bytes() const
{
    return mWriter.Bytes();
}

void CMpegSyntheticStreamWriter::AddressIncrement(int increment, int stuffing)
{
    const auto codes = S::AddressIncrementCodes();
    for (int i = 0; i < stuffing; ++i)
        Code(FindValue(codes, S::kAddressIncrementStuffing));
    // Each escape adds 33. An increment of 70 becomes two escapes and the code for 4, while 66
    // becomes one escape and the code for 33, since 33 has a code of its own.
    while (increment > 33) {
        Code(FindValue(codes, S::kAddressIncrementEscape));
        increment -= 33;
    }
    Code(FindValue(codes, increment));
}

// r_size is the number of residual bits, f_code - 1. MPEG-1 has one f_code per direction for both
// components, MPEG-2 one for each component.
int CMpegSyntheticStreamWriter::RSize(int direction, int component) const
{
    if (mSequence.mpeg1)
        return (direction == 0 ? mPicture.forwardFCode : mPicture.backwardFCode) - 1;
    return mPicture.fCode[direction][component] - 1;
}

void CMpegSyntheticStreamWriter::MotionComponent(int delta, int rSize)
{
    // delta = sign x ((|motion_code| - 1) x f + motion_residual + 1), f = 2^rSize.
    const int f = 1 << rSize;
    int motionCode = 0, residual = 0;
    if (delta != 0) {
        const int magnitude = std::abs(delta);
        // With rSize 1, f is 2 and a delta of -6 gives motion_code 5 / 2 + 1 = 3, negated, and
        // residual 5 % 2 = 1; decoding gives (3 - 1) x 2 + 1 + 1 = 6 again.
        motionCode = (magnitude - 1) / f + 1;
        residual = (magnitude - 1) % f;
        if (delta < 0)
            motionCode = -motionCode;
    }
    Code(FindValue(S::MotionCodes(), motionCode));
    // A zero motion_code, or f = 1, leaves nothing for a residual to tell apart, and the syntax
    // then sends none.
    if (rSize > 0 && motionCode != 0)
        mWriter.PutBits(uint32_t(residual), rSize);
}

void CMpegSyntheticStreamWriter::Escape(int run, int level)
{
    mWriter.PutBits(S::kCoefficientEscape.bits, S::kCoefficientEscape.length);
    mWriter.PutBits(uint32_t(run), 6);
    if (!mSequence.mpeg1) {
        // MPEG-2 sends the level as 12-bit two's complement, so -5 becomes 0xFFB.
        mWriter.PutBits(uint32_t(level) & 0xFFF, 12);
    } else if (level > -128 && level < 128) {
        // The bytes 0x00 and 0x80 announce the long form, which is why -128 cannot use this short
        // one. A level of -200 takes the long form as 0x80, then 56.
        mWriter.PutBits(uint32_t(level) & 0xFF, 8);
    } else {
        // The long form: 0 then the level (128..255), or -128 then level + 256 (-255..-128).
        mWriter.PutBits(level > 0 ? 0x00 : 0x80, 8);
        mWriter.PutBits(uint32_t(level > 0 ? level : level + 256), 8);
    }
}

void CMpegSyntheticStreamWriter::Coefficients(const std::vector<MpegSyntheticBlock::Coefficient>& coefficients,
                                              bool intra, int table)
{
    // An intra block has already sent its DC, so its first run-level pair is not the block's first
    // coefficient and must not use the short code.
    bool first = !intra;
    for (const MpegSyntheticBlock::Coefficient& c : coefficients) {
        const int magnitude = std::abs(c.level);
        if (first && c.run == 0 && magnitude == 1) {
            // The first coefficient of a non-intra block has the short code 1s.
            mWriter.PutBits(S::kFirstCoefficientB14.bits, S::kFirstCoefficientB14.length);
            mWriter.PutBit(c.level < 0);
            first = false;
            continue;
        }
        first = false;
        const MpegCoefficientCode* found = nullptr;
        // The tables hold magnitudes, and the sign follows as one bit. Pairs that are not in the
        // table go through Escape, which carries the sign in the level itself.
        for (const MpegCoefficientCode& code : S::CoefficientCodes(table))
            if (code.run == c.run && code.level == magnitude)
                found = &code;
        if (found) {
            mWriter.PutBits(found->bits, found->length);
            mWriter.PutBit(c.level < 0);
        } else {
            Escape(c.run, c.level);
        }
    }
    // The two tables end a block with different codes, so this has to match the table used for the
    // coefficients.
    const MpegVlcCode& end = table == 1 ? S::kEndOfBlockB15 : S::kEndOfBlockB14;
    mWriter.PutBits(end.bits, end.length);
}

void CMpegSyntheticStreamWriter::IntraBlock(const MpegSyntheticBlock& block, int component)
{
    const int diff = block.dcDifferential;
    int size = 0;
    // Counts the bits of the magnitude: 5 gives size 3, and 0 gives size 0 with no further bits.
    for (int m = std::abs(diff); m > 0; m >>= 1)
        ++size;
    Code(FindValue(S::DcSizeCodes(component != 0), size));
    // Negative values are offset so that their top bit is 0, which is how a decoder tells the
    // sign. At size 3, 5 is sent as 101 and -5 as -5 + 8 - 1 = 2, or 010.
    if (size > 0)
        mWriter.PutBits(uint32_t(diff > 0 ? diff : diff + (1 << size) - 1), size);
    // Table 1 (B-15) exists only for MPEG-2 intra blocks; non-intra blocks use table 0 whatever
    // intraVlcFormat says.
    const int table = !mSequence.mpeg1 && mPicture.intraVlcFormat ? 1 : 0;
    Coefficients(block.coefficients, true, table);
}

// Writes the elements in the order the syntax fixes: address, type, motion type, DCT type,
// quantiser, vectors, pattern, blocks. Many are present only under conditions on the picture, and
// a decoder works out the same conditions, so one bit too many or too few shifts all that follows.
// The checks come while writing: after an exception the stream already holds part of the
// macroblock.
void CMpegSyntheticStreamWriter::Macroblock(const MpegSyntheticMacroblock& mb)
{
    const bool mpeg2 = !mSequence.mpeg1;
    const bool frame = !mpeg2 || mPicture.pictureStructure == 3;
    const bool fpfd = !mpeg2 || mPicture.framePredFrameDct;
    const bool intra = mb.type & kMpegMbIntra;
    const bool pattern = mb.type & kMpegMbPattern;
    const bool forward = mb.type & kMpegMbForward;
    const bool backward = mb.type & kMpegMbBackward;

    AddressIncrement(mb.increment, mb.stuffing);
    bool typeFound = false;
    for (const MpegMacroblockTypeCode& c : S::MacroblockTypeCodes(mPicture.type))
        if (c.flags == mb.type) {
            mWriter.PutBits(c.bits, c.length);
            typeFound = true;
        }
    if (!typeFound)
        throw std::invalid_argument("macroblock_type not in this picture's table");
    // Field pictures send it with every predicted macroblock; frame pictures leave it out when
    // frame_pred_frame_dct already settles it.
    const bool motionTypeSent = mpeg2 && (forward || backward) && (!frame || !fpfd);
    if (motionTypeSent)
        mWriter.PutBits(uint32_t(mb.motionType), 2);
    if (mpeg2 && frame && !fpfd && (intra || pattern))
        mWriter.PutBits(uint32_t(mb.dctType), 1);
    if (mb.type & kMpegMbQuant)
        mWriter.PutBits(uint32_t(mb.quantiserScaleCode), 5);

    // Vector layout of the motion type (Tables 6-17 and 6-18); concealment vectors are one
    // vector of the picture's own structure.
    const int motionType = motionTypeSent ? mb.motionType : 2;
    const bool dualPrime = motionTypeSent && motionType == 3;
    int count = 1;
    bool fieldFormat = !frame;
    if (motionTypeSent && frame && motionType == 1) {
        count = 2;
        fieldFormat = true;
    } else if (motionTypeSent && !frame && motionType == 2) {
        count = 2;  // 16x8
    }
    const bool concealment = intra && mpeg2 && mPicture.concealmentMotionVectors;
    // The motion type does not apply to intra macroblocks, so their layout is set again here.
    if (intra) {
        count = 1;
        fieldFormat = !frame;
    }
    for (int s = 0; s < 2; ++s) {
        if (!(s == 0 ? (forward || concealment) : backward))
            continue;
        for (int r = 0; r < count; ++r) {
            const MpegSyntheticVector& v = mb.vectors[s][r];
            // A field vector names the reference field it reads. Dual prime has fixed fields and
            // sends no select; 16x8 sends one for each of its two vectors.
            if (mpeg2 && fieldFormat && !dualPrime)
                mWriter.PutBits(uint32_t(v.fieldSelect), 1);
            for (int t = 0; t < 2; ++t) {
                MotionComponent(v.delta[t], RSize(s, t));
                // The dmvector of a component comes directly after that component, not after the
                // whole vector.
                if (dualPrime)
                    Code(FindValue(S::DmvectorCodes(), v.dmv[t]));
            }
        }
    }
    if (concealment)
        mWriter.PutBits(1, 1);  // marker_bit

    // An intra macroblock sends no pattern because every block is coded: 63 for the six blocks of
    // 4:2:0.
    int cbp = intra ? (1 << BlockCount()) - 1 : 0;
    if (pattern) {
        cbp = mb.codedBlockPattern;
        const int extra = mSequence.chromaFormat == 1 ? 0 : mSequence.chromaFormat == 2 ? 2 : 6;
        // The table codes six bits; the chroma blocks beyond them follow as raw bits. In 4:2:2 the
        // pattern 10000001 is sent as the code for 32, then 01.
        Code(FindValue(S::CodedBlockPatternCodes(), cbp >> extra));
        if (extra > 0)
            mWriter.PutBits(uint32_t(cbp) & ((1u << extra) - 1), extra);
    }
    size_t next = 0;
    for (int k = 0; k < BlockCount(); ++k) {
        // The highest pattern bit belongs to block 0. mb.blocks lists coded blocks only, so `next`
        // advances separately from k.
        if (!((cbp >> (BlockCount() - 1 - k)) & 1))
            continue;
        if (next >= mb.blocks.size())
            throw std::invalid_argument("fewer blocks than the pattern codes");
        const MpegSyntheticBlock& block = mb.blocks[next++];
        // Blocks 0 to 3 are luma; from 4 on the two chroma components alternate as 1, 2, 1, 2.
        if (intra)
            IntraBlock(block, k < 4 ? 0 : 1 + ((k - 4) & 1));
        else
            Coefficients(block.coefficients, false, 0);
    }
}

// Writes just the bits of the bad code. The caller has to have written everything before that
// element, or a decoder reads them as some other element; the Coefficient case also needs a
// picture that uses Table B-15.
void CMpegSyntheticStreamWriter::InvalidCode(MpegSyntheticInvalidCode code)
{
    switch (code) {
    case MpegSyntheticInvalidCode::AddressIncrement:
        mWriter.PutBits(0b00000001001, 11);  // between escape and stuffing
        break;
    case MpegSyntheticInvalidCode::MacroblockType:
        mWriter.PutBits(0b000000001, 9);  // six zeros begin no type of any table
        break;
    case MpegSyntheticInvalidCode::MotionCode:
        mWriter.PutBits(0b00000010111, 11);  // 0 and the ten bits of index 23
        break;
    case MpegSyntheticInvalidCode::CodedBlockPattern:
        mWriter.PutBits(0b000000001, 9);  // the 4:2:2/4:4:4 code of pattern 0
        break;
    case MpegSyntheticInvalidCode::Coefficient:
        mWriter.PutBits(0b000000011101, 12);  // a place of Table B-14 that B-15 leaves empty
        break;
    }
}
