/*
 * Turns a macroblock's pattern byte into CABAC block reads: luma DC, luma, chroma DC, then chroma
 * AC. Pattern bits rule out luma quadrants or chroma stages without touching the engine; for the
 * remaining blocks, except 8x8 ones, CodedBlockFlag decides from the left and top marks whether
 * Levels runs. The mark bytes carry state from block to block and on to later macroblocks, so the
 * visiting order matters and skipped blocks must still clear their marks. A macroblock with no
 * residual to parse gets its marks from SetMarks.
 */
#pragma once

#include "portable-core/decoderkernels/h264common/H2CabacResidualBlock.h"
#include "portable-core/decoderkernels/h264common/H2DecodeTables.h"
#include "portable-core/decoderkernels/h264common/H2MbResidual.h"

#include <cstdint>

// residual_block_cabac of every block of a macroblock in the visiting order
// l = 0..26: raw levels into the residual buffers, coded_block_flag marks
// into the neighbour bytes, and the coded-block mask.
template <class Engine>
class H2CabacResidual {
public:
    using Block = H2CabacResidualBlock<Engine>;

    // The mark bytes of one macroblock: 8 top bytes ([0..3] luma columns,
    // [4, 5] Cb, [6, 7] Cr) and its left rows (luma 4, Cb 2, Cr 2).
    struct H2CodedBlockMarks {
        // A byte has two independent halves: the high nibble belongs to the 4x4 block at that
        // edge, the low nibble to the component's DC block, which uses only the component's first
        // byte.
        uint8_t* top;
        uint8_t* leftLuma;
        uint8_t* leftCb;
        uint8_t* leftCr;
    };

    // fieldScan selects the 4x4 maps (the view's mFieldView), field the 8x8
    // maps and significance contexts (field picture or field macroblock).
    // False on a malformed level suffix.
    static bool ParseMacroblock(Engine& engine, const H2DecodeTables& tables, uint32_t pattern, int fieldScan,
                                bool field, bool intra, H2MbResidual& residual, const H2CodedBlockMarks& marks,
                                H2CodedBlockMask& codedMask)
    {
        int16_t* v = residual.mCoefficients.mValues;
        int16_t* dc = residual.mDc.mValues;
        // For example, 0xA5 means luma quadrants 0 and 2, chroma 2 (DC and AC) and the 8x8
        // transform.
        const uint32_t cbpLuma = pattern & 15, cbpChroma = (pattern >> 4) & 3;
        const bool intra16x16 = (pattern & 0x40) != 0, transform8x8 = (pattern & 0x80) != 0;
        const int f = field ? 1 : 0;
        codedMask = 0;
        if (intra16x16) {
            if (Block::CodedBlockFlag(engine, H2CoefCategory[0], marks.leftLuma[0], marks.top[0], intra)) {
                codedMask |= 1;
                if (!Block::Levels(engine, 0, field, nullptr, dc, tables.mScanMapLumaDc[fieldScan]))
                    return false;
            }
        } else {
            // Without a luma DC block its marks must read as uncoded later; the high nibbles stay
            // for the 4x4 blocks below.
            marks.leftLuma[0] &= 0xF0;
            marks.top[0] &= 0xF0;
        }
        if (transform8x8) {
            for (int q = 0; q < 4; ++q) {
                uint8_t* left = marks.leftLuma + (q & 2);
                uint8_t* top = marks.top + 2 * (q & 1);
                // 8x8 blocks read no coded_block_flag: the pattern bit stands in for it and marks
                // both rows and both columns of the quadrant.
                const uint8_t mark = ((cbpLuma >> q) & 1) ? 0x90 : 0x00;
                for (int i = 0; i < 2; ++i) {
                    left[i] = uint8_t((left[i] & 0x0F) | mark);
                    top[i] = uint8_t((top[i] & 0x0F) | mark);
                }
                if (!mark)
                    continue;
                // Sets the bits of all four 4x4 blocks, so quadrant 2 gives bits 9 to 12.
                codedMask |= 15u << (1 + 4 * q);
                if (!Block::Levels(engine, 5, field, tables.mSigLastMap8x8[f], v + 64 * q, tables.mScanMap8x8[f]))
                    return false;
            }
        } else {
            const int cat = intra16x16 ? 1 : 2;
            for (int b = 0; b < 16; ++b) {
                // Turns the zigzag block index into row and column: b = 6 gives row 1, column 2.
                uint8_t& left = marks.leftLuma[((b >> 1) & 1) | ((b >> 2) & 2)];
                uint8_t& top = marks.top[(b & 1) | ((b >> 1) & 2)];
                if (!((cbpLuma >> (b >> 2)) & 1)) {
                    left &= 0x0F;
                    top &= 0x0F;
                    continue;
                }
                if (!Block::CodedBlockFlag(engine, H2CoefCategory[cat], left, top, intra))
                    continue;
                codedMask |= 1u << (1 + b);
                // Two neighbouring blocks share 32 coefficients and the map chosen by b & 1
                // separates them. Intra 16x16 starts one map entry later, as its DC level was
                // parsed above.
                if (!Block::Levels(engine, cat, field, nullptr, v + 32 * (b >> 1),
                                   tables.mScanMap4x4[fieldScan][b & 1] + (intra16x16 ? 1 : 0)))
                    return false;
            }
        }
        for (int m = 0; m < 2; ++m) {
            uint8_t& left = m == 0 ? marks.leftCb[0] : marks.leftCr[0];
            uint8_t& top = marks.top[4 + 2 * m];
            if (cbpChroma == 0) {
                left &= 0xF0;
                top &= 0xF0;
                continue;
            }
            if (!Block::CodedBlockFlag(engine, H2CoefCategory[3], left, top, intra))
                continue;
            codedMask |= 1u << (17 + m);
            // Cb and Cr share the base dc + 16; their maps differ by plane.
            if (!Block::Levels(engine, 3, field, nullptr, dc + 16, tables.mScanMapChromaDc[m]))
                return false;
        }
        for (int m = 0; m < 2; ++m) {
            uint8_t* leftRows = m == 0 ? marks.leftCb : marks.leftCr;
            for (int j = 0; j < 4; ++j) {
                uint8_t& left = leftRows[j >> 1];
                uint8_t& top = marks.top[4 + 2 * m + (j & 1)];
                // With chroma pattern 1 only the DC blocks are coded, so the AC marks are cleared
                // here.
                if (cbpChroma != 2) {
                    left &= 0x0F;
                    top &= 0x0F;
                    continue;
                }
                if (!Block::CodedBlockFlag(engine, H2CoefCategory[4], left, top, intra))
                    continue;
                codedMask |= 1u << (19 + 4 * m + j);
                // The last block, m = 1 and j = 3, lands at v + 352 with map 1 and mask bit 26.
                if (!Block::Levels(engine, 4, field, nullptr, v + 256 + 64 * m + 32 * (j >> 1),
                                   tables.mScanMap4x4[fieldScan][j & 1] + 1))
                    return false;
            }
        }
        return true;
    }

    // The step of a macroblock without residual (0) or of an I_PCM one (0x22).
    static void SetMarks(const H2CodedBlockMarks& marks, uint8_t value)
    {
        for (int i = 0; i < 8; ++i)
            marks.top[i] = value;
        for (int i = 0; i < 4; ++i)
            marks.leftLuma[i] = value;
        marks.leftCb[0] = marks.leftCb[1] = value;
        marks.leftCr[0] = marks.leftCr[1] = value;
    }
};
