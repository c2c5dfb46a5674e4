#pragma once

#include "portable-core/decoderkernels/h264common/H2DecodeTables.h"
#include "portable-core/decoderkernels/h264common/H2MbSummary.h"
#include "portable-core/decoderkernels/h264common/H2MbTypeInfo.h"
#include "portable-core/decoderkernels/h264common/H2SliceContext.h"
#include "portable-core/decoderkernels/h264common/H2SliceReader.h"

#include <cstdint>

// The CAVLC macroblock layer up to mb_qp_delta: mb_type through the caller's
// info words, the I_PCM alignment, transform_size_8x8_flag, the intra
// prediction modes against their predicted modes, intra_chroma_pred_mode and
// coded_block_pattern.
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
        const int k = kH2InfoIndexIntra + int(codeNum);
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
                Modes8x8(bits, topLeftFlags, topModes, leftModes, mb.blockBytes, bottomFrame);
            else
                Modes4x4(bits, topModes, leftModes, mb.blockBytes, bottomFrame);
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

private:
    static uint8_t Predicted(uint8_t left, uint8_t top)
    {
        if ((left | top) & kH2EntryNotAvailable)
            return 2;
        return left < top ? left : top;
    }
    // prev_intra_pred_mode_flag, rem_intra_pred_mode: the mode.
    static uint8_t ReadMode(Reader& bits, uint8_t predicted)
    {
        if (bits.Bit())
            return predicted;
        const uint8_t rem = uint8_t(bits.Bits(3));
        return rem < predicted ? rem : uint8_t(rem + 1);
    }

    static void Modes4x4(Reader& bits, uint8_t* top, uint8_t* left, uint8_t* blockBytes, bool bottomFrame)
    {
        for (int k = 0; k < 16; ++k) {
            const int bx = (k & 1) + 2 * ((k >> 2) & 1), by = ((k >> 1) & 1) + 2 * (k >> 3);
            const uint8_t mode = ReadMode(bits, Predicted(left[by], top[bx]));
            uint8_t byte = uint8_t(mode | ((left[by] & 0x40) ? 0x10 : 0) | ((top[bx] & 0x40) ? 0x20 : 0));
            if (mode > 2) {
                const bool missing = k == 3 || k == 7 || k == 11 || k == 13 || k == 15 || (k == 5 && bottomFrame) ||
                                     (top[bx + 1] & 0x40);
                byte |= missing ? 0x40 : 0;
            }
            blockBytes[k] = byte;
            left[by] = mode;
            top[bx] = mode;
        }
    }

    static void Modes8x8(Reader& bits, uint8_t topLeftFlags, uint8_t* top, uint8_t* left, uint8_t* blockBytes,
                         bool bottomFrame)
    {
        for (int b = 0; b < 4; ++b) {
            uint8_t* l = left + 2 * (b >> 1);
            uint8_t* t = top + 2 * (b & 1);
            const uint8_t mode = ReadMode(bits, Predicted(l[0], t[0]));
            uint8_t byte = uint8_t(mode | ((l[0] & 0x40) ? 0x10 : 0) | ((t[0] & 0x40) ? 0x20 : 0));
            if (b == 3 || (b == 1 && bottomFrame) || (top[2 * (b & 1) + 2] & 0x40))
                byte |= 0x40;
            const bool topLeftMissing = b == 0   ? (topLeftFlags & 0x40) != 0
                                        : b == 1 ? (top[2] & 0x40) != 0
                                        : b == 2 ? (left[2] & 0x40) != 0
                                                 : false;
            byte |= topLeftMissing ? 0x80 : 0;
            blockBytes[b] = byte;
            l[0] = l[1] = mode;
            t[0] = t[1] = mode;
        }
    }
};
