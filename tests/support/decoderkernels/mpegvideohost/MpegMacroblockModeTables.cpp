/*
 * Builds 512-entry lookup tables that decode a macroblock's mode from the next nine bits.
 * Mpeg2Strings and QvMpeg1Strings expand each macroblock type code of the picture type into
 * complete bit strings, adding motion type and dct_type bits where the options say they are sent.
 * TableFromStrings then copies each string's entry to the indexes that begin with it. The two
 * string builders share that last step but give the upper entry bits different meanings, so their
 * tables are not interchangeable.
 */
#include "tests/support/decoderkernels/mpegvideohost/MpegMacroblockModeTables.h"

namespace MpegMacroblockModeTables {
namespace {

// The length takes bits 12 to 15, so it must stay below 16 and the entry must leave those bits
// clear. The longest string built here has 9 bits: a 6-bit B picture code, two motion type bits
// and one dct_type bit.
uint16_t WithLength(uint16_t entry, int length) { return uint16_t(entry | (length << kLengthShift)); }

// Appends the string, with a dct_type bit after it when sent.
void AddWithDct(std::vector<MpegModeString>& out, uint32_t bits, int length, uint16_t entry, bool dctSent,
                uint16_t fieldDctBit)
{
    if (!dctSent) {
        out.push_back({bits, length, WithLength(entry, length)});
        return;
    }
    out.push_back({bits << 1, length + 1, WithLength(entry, length + 1)});
    out.push_back({(bits << 1) | 1, length + 1, WithLength(uint16_t(entry | fieldDctBit), length + 1)});
}

}  // namespace

std::vector<MpegModeString> Mpeg2Strings(const MpegModeTableOptions& options)
{
    std::vector<MpegModeString> out;
    const bool frame = options.pictureStructure == 3;
    // Field pictures send a motion type whatever framePredFrameDct holds; the flag matters for
    // frame pictures only.
    const bool motionTypeSent = !frame || !options.framePredFrameDct;
    for (const MpegMacroblockTypeCode& code : MpegVideoStandardTables::MacroblockTypeCodes(options.codingType)) {
        const uint16_t base = code.flags;  // intra, pattern, backward, forward, quant: bits 0-4
        const bool intra = base & kIntra;
        const bool motion = base & (kMotionForward | kMotionBackward);
        const bool dctSent = frame && !options.framePredFrameDct && (intra || (base & kPattern));
        if (intra) {
            // Concealment vectors of field pictures are field vectors with a field select.
            const uint16_t entry = uint16_t(base | (frame ? 0 : kFieldFormat | kFieldSelect));
            AddWithDct(out, code.bits, code.length, entry, dctSent, kFieldDct);
            continue;
        }
        if (!motion) {
            // No MC (P pictures): frame prediction in frame pictures, field prediction in field ones.
            const uint16_t entry = uint16_t(base | ((frame ? kFrame : kField) << kPredictionKindShift));
            AddWithDct(out, code.bits, code.length, entry, dctSent, kFieldDct);
            continue;
        }
        // The base alone already means frame prediction, because kFrame is 0 and leaves the kind
        // bits clear.
        if (!motionTypeSent) {
            AddWithDct(out, code.bits, code.length, base, dctSent, kFieldDct);
            continue;
        }
        // Type 0 is reserved and gets no string, so its indexes stay kInvalid. In frame pictures
        // type 2 is frame prediction and keeps the base entry unchanged.
        for (uint32_t type = 1; type < 4; ++type) {
            uint16_t entry = base;
            if (frame) {
                if (type == 1)       // field
                    entry |= (kField << kPredictionKindShift) | kTwoVectors | kFieldFormat | kFieldSelect;
                else if (type == 3)  // dual prime
                    entry |= (kDualPrimeKind << kPredictionKindShift) | kFieldFormat | kDualPrime;
            } else {
                if (type == 1)
                    entry |= (kField << kPredictionKindShift) | kFieldFormat | kFieldSelect;
                else if (type == 2)  // 16x8
                    entry |= (k16x8 << kPredictionKindShift) | kTwoVectors | kFieldFormat | kFieldSelect;
                else
                    entry |= (kDualPrimeKind << kPredictionKindShift) | kFieldFormat | kDualPrime;
            }
            if (type == 3 && options.codingType != MpegPictureCodingType::P)
                continue;  // dual prime exists in P pictures only
            // In a P frame picture, code "1" (flags 0xA) with type 1 becomes "101", then "1010"
            // with entry 0x43AA and "1011" with 0x4BAA.
            AddWithDct(out, (code.bits << 2) | type, code.length + 2, entry, dctSent, kFieldDct);
        }
    }
    return out;
}

std::vector<MpegModeString> QvMpeg1Strings(const MpegModeTableOptions& options)
{
    std::vector<MpegModeString> out;
    const bool frame = options.pictureStructure == 3;
    const bool mpeg2Frame = frame && !options.framePredFrameDct;
    for (const MpegMacroblockTypeCode& code : MpegVideoStandardTables::MacroblockTypeCodes(options.codingType)) {
        const uint16_t base = code.flags;
        const bool intra = base & kIntra;
        const bool motion = base & (kMotionForward | kMotionBackward);
        const bool dctSent = mpeg2Frame && (intra || (base & kPattern));
        if (intra && !frame) {
            // Field pictures carry no dct_type, so the code stays one string and the field bit
            // passed is unused.
            AddWithDct(out, code.bits, code.length, uint16_t(base | kQvMpeg1FieldSelect), false, 0);
        } else if (mpeg2Frame && motion) {
            // Only the frame motion type (10) is one these kernels decode.
            AddWithDct(out, (code.bits << 2) | 2, code.length + 2, base, dctSent, kQvMpeg1BlockList1);
        } else {
            AddWithDct(out, code.bits, code.length, base, dctSent, kQvMpeg1BlockList1);
        }
    }
    return out;
}

std::vector<uint16_t> TableFromStrings(const std::vector<MpegModeString>& strings)
{
    std::vector<uint16_t> table(size_t(1) << kIndexBits, kInvalid);
    for (const MpegModeString& s : strings) {
        // Lengths above kIndexBits would make this shift count negative. Code "1" leaves 8 free
        // bits and fills indexes 256 to 511. No string is a prefix of another, so the fill order
        // does not matter.
        const int free = kIndexBits - s.length;
        for (uint32_t tail = 0; tail < (1u << free); ++tail)
            table[(s.bits << free) | tail] = s.entry;
    }
    return table;
}

std::vector<uint16_t> Mpeg2Table(const MpegModeTableOptions& options)
{
    return TableFromStrings(Mpeg2Strings(options));
}

std::vector<uint16_t> QvMpeg1Table(const MpegModeTableOptions& options)
{
    return TableFromStrings(QvMpeg1Strings(options));
}

}  // namespace MpegMacroblockModeTables
