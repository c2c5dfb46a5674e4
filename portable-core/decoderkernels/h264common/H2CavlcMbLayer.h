#pragma once

#include "portable-core/decoderkernels/h264common/H2DecodeTables.h"
#include "portable-core/decoderkernels/h264common/H2IntraModeParser.h"
#include "portable-core/decoderkernels/h264common/H2MotionWords.h"
#include "portable-core/decoderkernels/h264common/H2MbSummary.h"
#include "portable-core/decoderkernels/h264common/H2MbTypeInfo.h"
#include "portable-core/decoderkernels/h264common/H2SliceContext.h"
#include "portable-core/decoderkernels/h264common/H2SliceReader.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// The CAVLC macroblock layer up to mb_qp_delta: the skip run, mb_type through
// the caller's info words, the I_PCM alignment, transform_size_8x8_flag, the
// intra prediction modes against their predicted modes,
// intra_chroma_pred_mode, sub_mb_type, ref_idx (written into the reference
// words at once), the mvd elements in their order, coded_block_pattern.
template <class Config>
class H2CavlcMbLayer {
public:
    using Reader = H2SliceReader<Config>;

    // What the layer leaves for the later stages of one macroblock.
    struct Macroblock {
        uint32_t word = 0;     // the type info word (the kernel's own copy)
        uint32_t pattern = 0;  // the pattern byte
        uint32_t info = 0;     // the summary info byte
        uint8_t mbByte = 0;    // H2IntraMbByte
        uint8_t blockBytes[16] = {};  // H2IntraBlockByte per prediction block
        bool pcm = false;
    };

    // mb_type of an I slice and what follows it up to the residual. topModes
    // and leftModes are the macroblock's intra-mode entries (topModes[4] the
    // above-right one). bottomFrame: the bottom frame macroblock of an MBAFF
    // pair, whose block 5 (8x8 block 1) has no top-right. False on an error.
    static bool ParseIntra(Reader& bits, const H2DecodeTables& tables, uint32_t flags, uint8_t topLeftFlags,
                           uint8_t* topModes, uint8_t* leftModes, Macroblock& mb, bool bottomFrame = false)
    {
        uint32_t codeNum;
        if (!bits.Ue(codeNum) || codeNum > 25)
            return false;
        return ParseIntraType(bits, tables, kH2InfoIndexIntra + int(codeNum), flags, topLeftFlags, topModes, leftModes,
                              mb, bottomFrame);
    }

    // The same after mb_type: k is the info index of an intra type (an I
    // slice's, or one of a P or B slice past its inter types).
    static bool ParseIntraType(Reader& bits, const H2DecodeTables& tables, int k, uint32_t flags,
                               uint8_t topLeftFlags, uint8_t* topModes, uint8_t* leftModes, Macroblock& mb,
                               bool bottomFrame = false)
    {
        mb.word = tables.mMbTypeInfo[k];
        mb.info = ((mb.word & kH2MbIntra) ? kH2SummaryIntraChroma : 0u) | (((mb.word >> kH2MbClassShift) & 3u) << 5);
        mb.pattern = 0;
        mb.mbByte = uint8_t(((leftModes[0] & kH2EntryNotAvailable) ? 0x10 : 0) |
                            ((topModes[0] & kH2EntryNotAvailable) ? 0x20 : 0));
        if (k == kH2InfoIndexIPcm) {
            mb.pcm = true;
            return bits.AlignForPcm();
        }
        mb.pcm = false;
        if (mb.word & kH2MbIntraNxN) {
            if (flags & kH2FlagTransform8x8)
                mb.pattern |= uint32_t(bits.Bit()) << 7;
            if (mb.pattern & 0x80)
                H2IntraModeParser::Modes8x8(ModeReader(bits), topLeftFlags, topModes, leftModes, mb.blockBytes, bottomFrame);
            else
                H2IntraModeParser::Modes4x4(ModeReader(bits), topModes, leftModes, mb.blockBytes, bottomFrame);
        } else {
            mb.pattern = 0x40 | ((mb.word & kH2MbIntra16x16LumaCoded) ? 15u : 0u) |
                         (((mb.word >> kH2MbIntra16x16ChromaShift) & 3u) << 4);
        }
        uint32_t chromaMode;
        if (!bits.Ue(chromaMode) || chromaMode > 3)
            return false;
        mb.mbByte |= uint8_t(chromaMode);
        if (chromaMode == 0)
            mb.info |= kH2SummaryChromaDc;
        if (mb.word & kH2MbIntraNxN) {
            uint32_t cbp;
            if (!bits.Ue(cbp) || cbp > 47)
                return false;
            mb.pattern |= tables.mCbpMap[48 + cbp];
        }
        return true;
    }

    // The pending skip run of P and B kernels: -1 reads a new mb_skip_run,
    // 1 or more skips the macroblock, 0 codes it.
    class SkipRun {
    public:
        enum class Step { Skipped, Coded, End, Error };
        SkipRun() = default;
        // A run carried across a stop of the front end.
        explicit SkipRun(int32_t pending) : mPending(pending < 0 ? -1 : pending) {}
        Step Next(Reader& bits, int32_t endMbAddr, int32_t addr)
        {
            if (mPending < 0) {
                if (!bits.MoreRbspData())
                    return Step::End;
                uint32_t run;
                if (!bits.Ue(run) || int64_t(run) > int64_t(endMbAddr) - addr)
                    return Step::Error;
                mPending = int32_t(run);
            }
            if (mPending > 0)
                return Step::Skipped;
            return bits.MoreRbspData() ? Step::Coded : Step::End;
        }
        // After every macroblock, skipped or coded.
        void Advance() { --mPending; }
        // MBAFF, at a top macroblock after Next: mb_field_decoding_flag is coded
        // here when the top macroblock is coded or ends the run (the bottom one
        // is then coded); a pair inside a run infers it.
        bool FieldFlagCoded() const { return mPending < 2; }
        int32_t Pending() const { return mPending; }

    private:
        int32_t mPending = -1;
    };

    // What the inter part of the layer leaves: the words of the quadrants,
    // the reference indices, and the partition-start mask (bit 31 - (16 x list
    // + blkIdx) for the first 4x4 block of every partition using the list),
    // whose bits from 31 down give the order of the mvd elements.
    struct Inter {
        uint32_t subWords[4] = {};
        int32_t refIdx[2][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};
        uint32_t mvBlockStarts = 0;
        bool direct = false;  // a direct quadrant (B_Direct_16x16 or B_Direct_8x8)
    };

    // mb_type of a P (sliceKind 1) or B (2, 3) slice: the info index, or -1.
    static int ReadInterMbType(Reader& bits, int sliceKind)
    {
        uint32_t codeNum;
        if (!bits.Ue(codeNum))
            return -1;
        if (sliceKind == 1) {
            if (codeNum > 30)
                return -1;
            return codeNum <= 4 ? kH2InfoIndexP + int(codeNum) : 18 + int(codeNum);
        }
        return codeNum > 48 ? -1 : int(codeNum);
    }

    // The elements of an inter macroblock from sub_mb_type to ref_idx_l1,
    // each reference word written at once over the quadrants its partition
    // covers (words[0, 1] the upper quadrants, words[rowStep, rowStep + 1]
    // the lower ones, per list). False on an error.
    static bool ParseInter(Reader& bits, const H2DecodeTables& tables, int sliceKind, uint32_t word, uint32_t field,
                           int32_t numRefIdxL0ActiveMinus1, int32_t numRefIdxL1ActiveMinus1, H2RefWord tag,
                           H2RefWord* const* words, ptrdiff_t rowStep, Inter& out)
    {
        const bool b = sliceKind >= 2;
        out.direct = (word & kH2MbDirect) != 0;
        // The quadrants that start a partition, with its extent in quadrants.
        uint32_t quadrantWord[4] = {};
        int extentW[4] = {}, extentH[4] = {};
        if (word & kH2MbSubMbTypes) {
            for (int q = 0; q < 4; ++q) {
                uint32_t value;
                if (!bits.Ue(value) || value > (b ? 12u : 3u))
                    return false;
                out.subWords[q] = tables.mMbTypeInfo[(b ? kH2InfoIndexBSub : kH2InfoIndexPSub) + int(value)];
                out.direct |= (out.subWords[q] & kH2MbDirect) != 0;
                quadrantWord[q] = out.subWords[q];
                extentW[q] = extentH[q] = 1;
            }
        } else if (!(word & kH2MbDirect)) {
            const int w = (word & kH2MbFullWidth) ? 2 : 1, h = (word & kH2MbFullHeight) ? 2 : 1;
            quadrantWord[0] = word;
            extentW[0] = w;
            extentH[0] = h;
            if (w == 1 || h == 1) {
                const int q = w == 1 ? 1 : 2;
                quadrantWord[q] = word >> 3;
                extentW[q] = w;
                extentH[q] = h;
            }
        }
        const int32_t bounds[2] = {(word & kH2MbRefIdxL0Zero) ? 0 : numRefIdxL0ActiveMinus1,
                                   numRefIdxL1ActiveMinus1};
        for (int list = 0; list < 2; ++list) {
            const uint32_t listBit = list == 0 ? kH2MbPart0L0 : kH2MbPart0L1;
            // P_8x8ref0 codes no ref_idx, in field macroblocks too: its bound
            // of 0 doubled to 1 would read a bit per quadrant that the stream
            // does not hold and lose the rest of the macroblock.
            const bool ref0 = list == 0 && (word & kH2MbRefIdxL0Zero);
            const uint32_t bound = field && !ref0 ? (uint32_t(bounds[list]) << 1) | 1 : uint32_t(bounds[list]);
            for (ptrdiff_t i : {ptrdiff_t(0), ptrdiff_t(1), rowStep, rowStep + 1})
                words[list][i] = tag;
            for (int q = 0; q < 4; ++q) {
                if (!(quadrantWord[q] & kH2MbPart0Coded) || !(quadrantWord[q] & listBit))
                    continue;
                uint32_t refIdx = 0;
                if (bound == 1)
                    refIdx = bits.Bit() ^ 1u;
                else if (bound >= 2 && (!bits.Ue(refIdx) || refIdx > bound))
                    return false;
                out.refIdx[list][q] = int32_t(refIdx);
                const H2RefWord value = H2RefWord(((refIdx + 1) << 6) | uint32_t(tag));
                for (int y = 0; y < extentH[q]; ++y)
                    for (int x = 0; x < extentW[q]; ++x) {
                        const int covered = q + x + 2 * y;
                        words[list][(covered >> 1) * rowStep + (covered & 1)] = value;
                        out.refIdx[list][covered] = int32_t(refIdx);
                    }
                // The first 4x4 blocks of the partition or its sub-partitions.
                uint32_t blocks = 1;  // blkIdx offsets within the quadrant, as a mask
                if (word & kH2MbSubMbTypes) {
                    const uint32_t sub = out.subWords[q];
                    blocks = (sub & kH2MbFullWidth) && (sub & kH2MbFullHeight) ? 0x1u
                             : (sub & kH2MbFullWidth)                          ? 0x5u   // 8x4: 0, 2
                             : (sub & kH2MbFullHeight)                         ? 0x3u   // 4x8: 0, 1
                                                                               : 0xFu;  // 4x4
                }
                for (int k = 0; k < 4; ++k)
                    if ((blocks >> k) & 1)
                        out.mvBlockStarts |= 1u << (31 - (16 * list + 4 * q + k));
            }
        }
        return true;
    }

    // The reference words of a skipped macroblock: P_Skip uses refIdx 0 of
    // list 0; B_Skip leaves both lists to direct prediction (the tag alone).
    static void SkipWords(bool pSkip, H2RefWord tag, H2RefWord* const* words, ptrdiff_t rowStep)
    {
        const H2RefWord l0 = pSkip ? H2RefWord((1 << 6) | tag) : tag;
        for (ptrdiff_t i : {ptrdiff_t(0), ptrdiff_t(1), rowStep, rowStep + 1}) {
            words[0][i] = l0;
            words[1][i] = tag;
        }
    }

    // One mvd pair (horizontal, then vertical).
    static bool ReadMvd(Reader& bits, int32_t& x, int32_t& y) { return bits.Se(x) && bits.Se(y); }

    // coded_block_pattern of an inter macroblock and the
    // transform_size_8x8_flag that may follow it; the pattern byte, or false.
    static bool ReadInterPattern(Reader& bits, const H2DecodeTables& tables, uint32_t flags, const Inter& inter,
                                 uint32_t& pattern)
    {
        uint32_t codeNum;
        if (!bits.Ue(codeNum) || codeNum > 47)
            return false;
        pattern = tables.mCbpMap[codeNum];
        // No partition may start inside a quadrant; direct quadrants count as
        // 8x8 only with direct_8x8_inference_flag.
        const bool whole = (inter.mvBlockStarts & 0x77777777u) == 0;
        if ((flags & kH2FlagTransform8x8) && (pattern & 15) && whole &&
            (!inter.direct || (flags & kH2FlagDirect8x8Inference)))
            pattern |= uint32_t(bits.Bit()) << 7;
        return true;
    }

private:
    // prev_intra_pred_mode_flag, rem_intra_pred_mode: the mode.
    static auto ModeReader(Reader& bits)
    {
        return [&bits](uint8_t predicted) {
            if (bits.Bit())
                return predicted;
            const uint8_t rem = uint8_t(bits.Bits(3));
            return rem < predicted ? rem : uint8_t(rem + 1);
        };
    }
};
