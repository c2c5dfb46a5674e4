/*
 * Turns macroblock descriptions into CAVLC slice data, one macroblock at a time in raster order.
 * StartSlice binds a bit writer and sets the address, Macroblock and Skip advance it, and EndSlice
 * writes the last skip run and lets go of the bit writer. Macroblock looks up a flag word for its
 * mb_type, and that word decides which prediction, pattern and residual steps run. Coefficient
 * totals and intra modes go into picture-wide grids from which later blocks derive nC and their
 * predicted mode; the slice number kept per macroblock stops these look-ups at slice borders.
 * Input that cannot be coded throws, possibly after some of its bits are out.
 */
#include "tests/support/decoderkernels/h264host/CH2HostCavlcMbWriter.h"

#include "portable-core/decoderkernels/h264common/H2MbTypeInfo.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostVlcTables.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

// Searches the table for the entry with both values; tables keyed by one value rely on value2
// being 0. A miss throws before any bit is written.
void PutCode(CH2HostSyntaxWriter& out, const std::vector<CH2HostVlcTables::Code>& codes, int value, int value2 = 0)
{
    for (const CH2HostVlcTables::Code& code : codes) {
        if (code.value == value && code.value2 == value2) {
            out.U(code.bits, code.length);
            return;
        }
    }
    throw std::logic_error("no code word for the value");
}

// The position of luma block b (luma4x4BlkIdx) in 4x4 units of its macroblock.
int BlockX(int b) { return (b & 1) + 2 * ((b >> 2) & 1); }
// Bits 0 and 2 of the index make x, bits 1 and 3 make y: block 6 lies at x 2, y 1 and block 9 at x
// 1, y 2.
int BlockY(int b) { return ((b >> 1) & 1) + 2 * (b >> 3); }

// Motion vectors per list in one 8x8 quarter: 1 if the partition spans both width and height, 2 if
// it spans one of them, 4 if neither.
int SubPartitions(uint32_t subWord)
{
    const bool wide = (subWord & kH2MbFullWidth) != 0;
    const bool tall = (subWord & kH2MbFullHeight) != 0;
    return wide && tall ? 1 : (wide || tall) ? 2 : 4;
}

// Inverts the decoder's codeNum table by trying all 48 entries, so a pattern absent from it
// throws. Intra NxN and the other macroblocks have different mappings.
int CodeNumOfCbp(bool intraNxN, uint32_t cbp)
{
    for (int codeNum = 0; codeNum < 48; ++codeNum)
        if (CH2HostDecodeTables::CodedBlockPattern(intraNxN, codeNum) == cbp)
            return codeNum;
    throw std::invalid_argument("no coded_block_pattern codeNum for the pattern");
}

}  // namespace

// Mode 2 and total 0 are only fill values: every entry starts with slice -1, which no started
// slice has, so neighbours are not read before they are written.
CH2HostCavlcMbWriter::CH2HostCavlcMbWriter(int widthInMbs, int heightInMbs)
    : mWidth(widthInMbs),
      mHeight(heightInMbs),
      mMbs(size_t(widthInMbs) * size_t(heightInMbs)),
      mLumaTotals(16 * mMbs.size(), 0),
      mModes(16 * mMbs.size(), 2)
{
    mChromaTotals[0].assign(4 * mMbs.size(), 0);
    mChromaTotals[1].assign(4 * mMbs.size(), 0);
}

// Keeps a pointer to bits, which must therefore live until EndSlice. Raising mSlice makes every
// macroblock of earlier slices unavailable without clearing the grids.
void CH2HostCavlcMbWriter::StartSlice(CKernelBitWriter& bits, const SliceParams& params)
{
    if (params.firstMbAddr >= mMbs.size())
        throw std::invalid_argument("the slice starts outside the picture");
    mBits = &bits;
    mParams = params;
    ++mSlice;
    mAddr = params.firstMbAddr;
    mPendingSkips = 0;
}

bool CH2HostCavlcMbWriter::Available(int mbX, int mbY) const
{
    // The column needs its own check: x -1 would otherwise turn into the address of the last
    // macroblock of the row above.
    if (mbX < 0 || mbY < 0 || mbX >= mWidth || mbY >= mHeight)
        return false;
    const uint32_t addr = uint32_t(mbY * mWidth + mbX);
    // The current macroblock counts as available because its later blocks predict from its earlier
    // ones, though its slice number is stored only in Finish.
    return addr == mAddr || (addr < mAddr && mMbs[addr].slice == mSlice);
}

int CH2HostCavlcMbWriter::LumaTotal(int x4, int y4, bool& available) const
{
    // The sign is tested before the division, since -1 / 4 is 0 in C++ and would name a macroblock
    // inside the picture.
    available = x4 >= 0 && y4 >= 0 && Available(x4 / 4, y4 / 4);
    return available ? mLumaTotals[size_t(y4) * size_t(4 * mWidth) + size_t(x4)] : 0;
}

int CH2HostCavlcMbWriter::ChromaTotal(int component, int x2, int y2, bool& available) const
{
    available = x2 >= 0 && y2 >= 0 && Available(x2 / 2, y2 / 2);
    return available ? mChromaTotals[component][size_t(y2) * size_t(2 * mWidth) + size_t(x2)] : 0;
}

// With both neighbours available nC is their mean rounded up (3 and 4 give 4); with one it is that
// total, with none 0.
int CH2HostCavlcMbWriter::LumaNc(int x4, int y4) const
{
    bool a = false, b = false;
    const int nA = LumaTotal(x4 - 1, y4, a);
    const int nB = LumaTotal(x4, y4 - 1, b);
    return a && b ? (nA + nB + 1) >> 1 : a ? nA : b ? nB : 0;
}

// Same rule as LumaNc, but on the two-by-two grid of one chroma component, so Cb and Cr never mix.
int CH2HostCavlcMbWriter::ChromaNc(int component, int x2, int y2) const
{
    bool a = false, b = false;
    const int nA = ChromaTotal(component, x2 - 1, y2, a);
    const int nB = ChromaTotal(component, x2, y2 - 1, b);
    return a && b ? (nA + nB + 1) >> 1 : a ? nA : b ? nB : 0;
}

// The smaller of the left and upper modes, or 2 (DC) as soon as one is unavailable. Macroblocks
// that are not intra NxN need no test here because Finish stores 2 for them.
int CH2HostCavlcMbWriter::PredictedMode(int x4, int y4) const
{
    const bool a = x4 > 0 && Available((x4 - 1) / 4, y4 / 4);
    const bool b = y4 > 0 && Available(x4 / 4, (y4 - 1) / 4);
    if (!a || !b)
        return 2;
    const size_t row = size_t(4 * mWidth);
    return std::min(mModes[size_t(y4) * row + size_t(x4 - 1)], mModes[size_t(y4 - 1) * row + size_t(x4)]);
}

void CH2HostCavlcMbWriter::WriteIntraModes(const H2HostMacroblock& mb, bool transform8x8)
{
    CH2HostSyntaxWriter out(*mBits);
    const int mbX = int(mAddr) % mWidth;
    const int mbY = int(mAddr) / mWidth;
    const size_t row = size_t(4 * mWidth);
    const int blocks = transform8x8 ? 4 : 16;
    // Each mode is stored before the next block is handled, since that block may predict from it.
    for (int b = 0; b < blocks; ++b) {
        const int x4 = 4 * mbX + (transform8x8 ? 2 * (b & 1) : BlockX(b));
        const int y4 = 4 * mbY + (transform8x8 ? 2 * (b >> 1) : BlockY(b));
        const int mode = mb.intraModes[b];
        if (mode < 0 || mode > 8)
            throw std::invalid_argument("intra prediction modes are 0 to 8");
        const int predicted = PredictedMode(x4, y4);
        out.Flag(mode == predicted);
        // The predicted mode is already ruled out, so modes above it move down by one and eight
        // choices fit 3 bits: with 2 predicted, mode 1 is sent as 1 and mode 8 as 7.
        if (mode != predicted)
            out.U(uint32_t(mode < predicted ? mode : mode - 1), 3);
        const int size = transform8x8 ? 2 : 1;
        // An 8x8 block fills all four of its 4x4 cells, so neighbours of either transform size
        // find its mode.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                mModes[size_t(y4 + y) * row + size_t(x4 + x)] = mode;
    }
}

// Writes the syntax in its fixed order: sub types, all reference indices of list 0 then list 1,
// then all mvds of list 0 then list 1. The mvd pairs of each list are consumed in that same order,
// and their number must match exactly.
void CH2HostCavlcMbWriter::WriteInterPrediction(const H2HostMacroblock& mb, uint32_t word)
{
    CH2HostSyntaxWriter out(*mBits);
    const uint32_t bound[2] = {mParams.numRefIdxL0ActiveMinus1, mParams.numRefIdxL1ActiveMinus1};
    const uint32_t listBit[2] = {kH2MbPart0L0, kH2MbPart0L1};
    size_t used[2] = {0, 0};
    const auto putMvd = [&](int list) {
        if (used[list] >= mb.mvd[list].size())
            throw std::invalid_argument("fewer mvd pairs than partitions");
        out.Se(mb.mvd[list][used[list]][0]);
        out.Se(mb.mvd[list][used[list]][1]);
        ++used[list];
    };
    if (word & kH2MbSubMbTypes) {
        const bool b = mParams.sliceKind == 1;
        uint32_t sub[4];
        for (int q = 0; q < 4; ++q) {
            if (mb.subMbType[q] > (b ? 12u : 3u))
                throw std::invalid_argument("sub_mb_type out of range");
            out.Ue(mb.subMbType[q]);
            sub[q] = CH2HostDecodeTables::MbTypeInfo(int(mb.subMbType[q]) + (b ? kH2InfoIndexBSub : kH2InfoIndexPSub));
        }
        // With kH2MbRefIdxL0Zero set the list 0 indices are left out, but the list 0 mvds below
        // are still written.
        for (int list = 0; list < 2; ++list)
            for (int q = 0; q < 4; ++q)
                if ((sub[q] & kH2MbPart0Coded) && (sub[q] & listBit[list]) &&
                    !(list == 0 && (word & kH2MbRefIdxL0Zero)))
                    out.Te(mb.refIdx[list][q], bound[list]);
        for (int list = 0; list < 2; ++list)
            for (int q = 0; q < 4; ++q)
                if ((sub[q] & kH2MbPart0Coded) && (sub[q] & listBit[list]))
                    for (int part = 0; part < SubPartitions(sub[q]); ++part)
                        putMvd(list);
    } else if (!(word & kH2MbDirect)) {
        const int parts = (word & kH2MbFullWidth) && (word & kH2MbFullHeight) ? 1 : 2;
        const auto uses = [&](int part, int list) {
            // The flags of the second partition sit three bits above those of the first, so
            // shifting the word lets one set of masks test both.
            return ((word >> (3 * part)) & kH2MbPart0Coded) && ((word >> (3 * part)) & listBit[list]);
        };
        for (int list = 0; list < 2; ++list)
            for (int part = 0; part < parts; ++part)
                if (uses(part, list))
                    out.Te(mb.refIdx[list][part], bound[list]);
        for (int list = 0; list < 2; ++list)
            for (int part = 0; part < parts; ++part)
                if (uses(part, list))
                    putMvd(list);
    }
    // Also catches direct macroblocks given mvds: they take neither branch above, so both counts
    // are still 0.
    if (used[0] != mb.mvd[0].size() || used[1] != mb.mvd[1].size())
        throw std::invalid_argument("more mvd pairs than partitions");
}

// Writes luma DC, luma blocks, both chroma DC blocks, then chroma AC. Totals are stored for
// uncoded blocks too, as 0, because the grids may still hold values from an earlier picture
// position or slice.
void CH2HostCavlcMbWriter::WriteResidual(const H2HostMacroblock& mb, uint32_t cbp, bool intra16x16, bool transform8x8)
{
    CH2HostSyntaxWriter out(*mBits);
    const int mbX = int(mAddr) % mWidth;
    const int mbY = int(mAddr) / mWidth;
    const size_t lumaRow = size_t(4 * mWidth);
    const bool longPrefix = mParams.longLevelPrefix;
    // The DC block takes the nC of block 0, but its own total is not stored; the grid holds what
    // the AC blocks return.
    if (intra16x16)
        ResidualBlock(out, mb.lumaDc, LumaNc(4 * mbX, 4 * mbY), longPrefix);
    for (int b = 0; b < 16; ++b) {
        const int x4 = 4 * mbX + BlockX(b);
        const int y4 = 4 * mbY + BlockY(b);
        int total = 0;
        // One pattern bit covers four blocks: block 6 is governed by bit 1.
        if (cbp & (1u << (b >> 2))) {
            int16_t levels[16];
            std::span<const int16_t> block;
            if (transform8x8) {
                // An 8x8 block is dealt out to four interleaved 4x4 blocks: block 5 takes
                // coefficients 1, 5, 9 up to 61 of luma8x8[1].
                for (int k = 0; k < 16; ++k)
                    levels[k] = mb.luma8x8[b >> 2][4 * k + (b & 3)];
                block = levels;
            } else if (intra16x16) {
                // The DC level went out separately, so the span starts at index 1; its length of
                // 15 also becomes maxNumCoeff in ResidualBlock.
                block = std::span<const int16_t>(mb.luma[b] + 1, 15);
            } else {
                block = mb.luma[b];
            }
            total = ResidualBlock(out, block, LumaNc(x4, y4), longPrefix);
        }
        // Must precede the next pass, whose LumaNc may read this cell.
        mLumaTotals[size_t(y4) * lumaRow + size_t(x4)] = total;
    }
    // 0 sends no chroma, 1 the DC blocks only, 2 DC and AC.
    const uint32_t chroma = (cbp >> 4) & 3;
    if (chroma != 0)
        for (int c = 0; c < 2; ++c)
            ResidualBlock(out, mb.chromaDc[c], -1, longPrefix);
    const size_t chromaRow = size_t(2 * mWidth);
    for (int c = 0; c < 2; ++c)
        for (int b = 0; b < 4; ++b) {
            const int x2 = 2 * mbX + (b & 1);
            const int y2 = 2 * mbY + (b >> 1);
            int total = 0;
            if (chroma == 2)
                total = ResidualBlock(out, std::span<const int16_t>(mb.chromaAc[c][b] + 1, 15), ChromaNc(c, x2, y2),
                                      longPrefix);
            mChromaTotals[c][size_t(y2) * chromaRow + size_t(x2)] = total;
        }
}

// Must come last for a macroblock: the position and neighbour look-ups all start from mAddr, which
// moves on here. Modes become 2 unless WriteIntraModes has set them.
void CH2HostCavlcMbWriter::Finish(bool intraNxN)
{
    const int mbX = int(mAddr) % mWidth;
    const int mbY = int(mAddr) / mWidth;
    if (!intraNxN)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                mModes[size_t(4 * mbY + y) * size_t(4 * mWidth) + size_t(4 * mbX + x)] = 2;
    mMbs[mAddr] = MbState{mSlice, intraNxN};
    ++mAddr;
}

// Writes no bits; it only counts the run, which goes out before the next coded macroblock or in
// EndSlice. Each skipped macroblock still gets zero totals and mode 2, as its neighbours will read
// them.
void CH2HostCavlcMbWriter::Skip(int count)
{
    if (count <= 0)
        return;
    if (mParams.sliceKind == 2)
        throw std::logic_error("I slices skip no macroblocks");
    for (int i = 0; i < count; ++i) {
        if (mAddr >= mMbs.size())
            throw std::logic_error("a skip beyond the picture");
        const int mbX = int(mAddr) % mWidth;
        const int mbY = int(mAddr) / mWidth;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                mLumaTotals[size_t(4 * mbY + y) * size_t(4 * mWidth) + size_t(4 * mbX + x)] = 0;
        for (int c = 0; c < 2; ++c)
            for (int b = 0; b < 4; ++b)
                mChromaTotals[c][size_t(2 * mbY + (b >> 1)) * size_t(2 * mWidth) + size_t(2 * mbX + (b & 1))] = 0;
        Finish(false);
        ++mPendingSkips;
    }
}

void CH2HostCavlcMbWriter::Macroblock(const H2HostMacroblock& mb)
{
    if (mBits == nullptr || mAddr >= mMbs.size())
        throw std::logic_error("a macroblock outside a slice or the picture");
    CH2HostSyntaxWriter out(*mBits);
    const int kind = mParams.sliceKind;
    int infoIndex;
    if (kind == 2) {
        infoIndex = kH2InfoIndexIntra + int(mb.mbType);
    } else if (kind == 0) {
        // P slices have five inter types before the intra ones, so mb_type 7 is intra type 2.
        infoIndex = mb.mbType < 5 ? kH2InfoIndexP + int(mb.mbType) : kH2InfoIndexIntra + int(mb.mbType) - 5;
    } else {
        infoIndex = int(mb.mbType);
    }
    // Has to precede the table look-up, which the index would otherwise overrun. The limits are
    // the 26 intra types (0 to 25) placed after 0, 5 or 23 types of the slice's own.
    if ((kind == 2 && mb.mbType > 25) || (kind == 0 && mb.mbType > 30) || (kind == 1 && mb.mbType > 48))
        throw std::invalid_argument("mb_type out of range for the slice");
    const uint32_t word = CH2HostDecodeTables::MbTypeInfo(infoIndex);
    if (kind != 2) {
        // The run is sent before every coded macroblock of P and B slices, even when it is 0.
        out.Ue(mPendingSkips);
        mPendingSkips = 0;
    }
    out.Ue(mb.mbType);

    const int mbX = int(mAddr) % mWidth;
    const int mbY = int(mAddr) / mWidth;
    if (infoIndex == kH2InfoIndexIPcm) {
        mBits->AlignToByte(0);
        mBits->PutBytes(mb.pcm);
        // I_PCM carries no coefficient counts, yet neighbours must derive nC as if every block had
        // 16.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                mLumaTotals[size_t(4 * mbY + y) * size_t(4 * mWidth) + size_t(4 * mbX + x)] = 16;
        for (int c = 0; c < 2; ++c)
            for (int b = 0; b < 4; ++b)
                mChromaTotals[c][size_t(2 * mbY + (b >> 1)) * size_t(2 * mWidth) + size_t(2 * mbX + (b & 1))] = 16;
        Finish(false);
        return;
    }

    const bool intra = (word & kH2MbIntra) != 0;
    const bool intraNxN = (word & kH2MbIntraNxN) != 0;
    const bool intra16x16 = intra && !intraNxN;
    bool transform8x8 = false;
    bool smallPartitions = false;
    if (intra) {
        if (intraNxN) {
            if (mParams.transform8x8Mode) {
                // For intra NxN the transform flag precedes the modes, as it sets how many follow;
                // inter macroblocks send it after coded_block_pattern.
                out.Flag(mb.transformSize8x8);
                transform8x8 = mb.transformSize8x8;
            }
            WriteIntraModes(mb, transform8x8);
        }
        if (mb.intraChromaPredMode > 3)
            throw std::invalid_argument("intra_chroma_pred_mode is 0 to 3");
        out.Ue(mb.intraChromaPredMode);
    } else {
        WriteInterPrediction(mb, word);
        if (word & kH2MbSubMbTypes) {
            for (int q = 0; q < 4; ++q) {
                const uint32_t sub = CH2HostDecodeTables::MbTypeInfo(
                    int(mb.subMbType[q]) + (kind == 1 ? kH2InfoIndexBSub : kH2InfoIndexPSub));
                // A quarter split below 8x8 rules out the 8x8 transform. A direct quarter counts
                // as split unless direct8x8Inference is set.
                if ((sub & kH2MbDirect) ? !mParams.direct8x8Inference : SubPartitions(sub) > 1)
                    smallPartitions = true;
            }
        }
    }

    uint32_t cbp;
    if (intra16x16) {
        // The pattern is part of mb_type here, so mb.codedBlockPattern is ignored: coded luma with
        // chroma 2 gives 15 + 32 = 47.
        cbp = ((word & kH2MbIntra16x16LumaCoded) ? 15u : 0u) | (((word >> kH2MbIntra16x16ChromaShift) & 3u) << 4);
    } else {
        cbp = mb.codedBlockPattern;
        out.Ue(uint32_t(CodeNumOfCbp(intraNxN, cbp)));
        const bool direct16x16 = (word & kH2MbDirect) != 0;
        if (!intra && (cbp & 15) && mParams.transform8x8Mode && !smallPartitions &&
            (!direct16x16 || mParams.direct8x8Inference)) {
            out.Flag(mb.transformSize8x8);
            transform8x8 = mb.transformSize8x8;
        }
    }
    // Intra 16x16 always sends mb_qp_delta, as its DC block is written even with an empty pattern.
    if ((cbp & 0x3F) != 0 || intra16x16) {
        out.Se(mb.mbQpDelta);
        WriteResidual(mb, cbp, intra16x16, transform8x8);
    } else {
        H2HostMacroblock empty;
        // With a pattern of 0 this writes no bits and only sets the stored totals to 0.
        WriteResidual(empty, 0, false, false);
    }
    Finish(intraNxN);
}

// Skips at the end of a slice have no macroblock after them to carry their run, so it is written
// here. Afterwards Macroblock throws until StartSlice is called again.
void CH2HostCavlcMbWriter::EndSlice()
{
    CH2HostSyntaxWriter out(*mBits);
    if (mParams.sliceKind != 2 && mPendingSkips > 0)
        out.Ue(mPendingSkips);
    mPendingSkips = 0;
    out.TrailingBits();
    mBits = nullptr;
}

// Splits levelCode into a unary prefix and a suffix. With suffixLength 2, code 9 becomes prefix 2
// and suffix 1; with suffixLength 0, code 20 becomes prefix 14 and the 4-bit suffix 6.
void CH2HostCavlcMbWriter::LevelCode(CH2HostSyntaxWriter& out, int levelCode, int suffixLength, bool longLevelPrefix)
{
    const auto put = [&](int prefix, uint32_t suffix, int suffixBits) {
        out.U(1, prefix + 1);
        if (suffixBits > 0)
            out.U(suffix, suffixBits);
    };
    if (suffixLength == 0) {
        if (levelCode < 14)
            return put(levelCode, 0, 0);
        if (levelCode < 30)
            return put(14, uint32_t(levelCode - 14), 4);
    } else if (levelCode < (15 << suffixLength)) {
        return put(levelCode >> suffixLength, uint32_t(levelCode & ((1 << suffixLength) - 1)), suffixLength);
    }
    // What the shorter forms cannot reach is sent as an offset, up to 4095 with prefix 15.
    const int rest = levelCode - (suffixLength == 0 ? 30 : (15 << suffixLength));
    if (rest < 4096)
        return put(15, uint32_t(rest), 12);
    if (!longLevelPrefix)
        throw std::invalid_argument("the level needs a level_prefix above 15");
    // level_prefix 16..19: levelCode gains (1 << (prefix - 3)) - 4096.
    const int base = rest + 4096;
    // Each further prefix doubles the range and adds a suffix bit. A rest of 5000 gives base 9096,
    // below 16384, so prefix 16 carries 9096 - 8192 = 904 in 13 bits.
    for (int prefix = 16; prefix <= 19; ++prefix)
        if (base < (1 << (prefix - 2)))
            return put(prefix, uint32_t(base - (1 << (prefix - 3))), prefix - 3);
    throw std::invalid_argument("the level is too large for CAVLC");
}

// Works from the highest scan position down. Levels 0, 3, 0, 1, -1 and then zeros in a block of 16
// give totalCoeff 3 with two trailing ones, signs 1 and 0, levelCode 2 for the 3, total_zeros 2,
// and runs 0 and 1.
int CH2HostCavlcMbWriter::ResidualBlock(CH2HostSyntaxWriter& out, std::span<const int16_t> levels, int nC,
                                        bool longLevelPrefix)
{
    const int maxNumCoeff = int(levels.size());
    std::vector<int> value;  // the non-zero levels from the highest scan position down
    std::vector<int> position;
    for (int i = maxNumCoeff - 1; i >= 0; --i)
        if (levels[size_t(i)] != 0) {
            value.push_back(levels[size_t(i)]);
            position.push_back(i);
        }
    const int totalCoeff = int(value.size());
    int trailingOnes = 0;
    while (trailingOnes < totalCoeff && trailingOnes < 3 && std::abs(value[size_t(trailingOnes)]) == 1)
        ++trailingOnes;
    PutCode(out, CH2HostVlcTables::CoeffToken(CH2HostVlcTables::CoeffTokenClass(nC)), totalCoeff, trailingOnes);
    if (totalCoeff == 0)
        return 0;
    for (int k = 0; k < trailingOnes; ++k)
        out.U(value[size_t(k)] < 0 ? 1 : 0, 1);
    int suffixLength = totalCoeff > 10 && trailingOnes < 3 ? 1 : 0;
    for (int k = trailingOnes; k < totalCoeff; ++k) {
        const int v = value[size_t(k)];
        // Interleaves the signs: 1, -1, 2, -2 become 0, 1, 2, 3.
        int levelCode = v > 0 ? 2 * v - 2 : -2 * v - 1;
        // After fewer than three trailing ones the next level cannot be 1 or -1, so the codes
        // start two lower.
        if (k == trailingOnes && trailingOnes < 3)
            levelCode -= 2;
        LevelCode(out, levelCode, suffixLength, longLevelPrefix);
        if (suffixLength == 0)
            suffixLength = 1;
        // Larger levels lengthen the suffix of those that follow, up to 6 bits. A first level of 4
        // goes from 0 to 1 and then straight to 2.
        if (std::abs(v) > (3 << (suffixLength - 1)) && suffixLength < 6)
            ++suffixLength;
    }
    // A full block has no zeros to place, so neither total_zeros nor runs are sent.
    if (totalCoeff < maxNumCoeff) {
        const int totalZeros = position[0] + 1 - totalCoeff;
        PutCode(out,
                maxNumCoeff == 4 ? CH2HostVlcTables::TotalZerosChromaDc(totalCoeff)
                                 : CH2HostVlcTables::TotalZeros4x4(totalCoeff),
                totalZeros);
        int zerosLeft = totalZeros;
        // The lowest coefficient gets no run, since the zeros still left must lie below it.
        for (int k = 0; k + 1 < totalCoeff && zerosLeft > 0; ++k) {
            const int run = position[size_t(k)] - position[size_t(k + 1)] - 1;
            PutCode(out, CH2HostVlcTables::RunBefore(zerosLeft), run);
            zerosLeft -= run;
        }
    }
    return totalCoeff;
}
