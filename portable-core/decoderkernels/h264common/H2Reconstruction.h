#pragma once

#include "portable-core/decoderkernels/h264common/H2ApplyQpDelta.h"
#include "portable-core/decoderkernels/h264common/H2DecodeTables.h"
#include "portable-core/decoderkernels/h264common/H2MbResidual.h"
#include "portable-core/decoderkernels/h264common/H2MbWork.h"
#include "portable-core/decoderkernels/h264common/H2SliceTables.h"

#include <cstdint>
#include <cstring>

// Dequantisation, inverse transforms and the residual of one macroblock, in
// the layouts of H2MbResidual. A shifted scale that does not fit int16 is
// flagged once per component and QP, and the vector forms then take their
// 32-bit path: legal matrices at a high QP (weights of 255 at QP 51) leave
// int16, and 16-bit lanes would wrap them into wrong residuals.
template <class Config>
class H2Reconstruction {
public:
    using Ops = typename Config::Ops;

    // Pattern byte bits.
    static constexpr uint32_t kPatternChromaShift = 4;
    static constexpr uint32_t kPatternIntra16x16 = 1u << 6;
    static constexpr uint32_t kPatternTransform8x8 = 1u << 7;

    static void H2ClearResidual(H2MbResidual& residual)
    {
        static_assert(sizeof(H2MbResidual) == 816 && alignof(H2MbResidual) == 16);
        Ops::H2ClearResidual(&residual);
    }

    static bool H2ApplyQpDelta(int32_t& qpY, int32_t delta) { return ::H2ApplyQpDelta(qpY, delta); }

    static int32_t Div6(int32_t qp) { return (qp * 43) >> 8; }

    // One component's shifted 4x4 scale for a QP, with the rounding and
    // shift of the dequantisation form; wide when a value leaves int16.
    struct Scale4x4 {
        int32_t scale[16];
        int32_t round;
        int shift;
        bool wide;
    };
    static void MakeScale4x4(const H2LevelScale4x4& table, int list, int component, int32_t qp, Scale4x4& out)
    {
        const int32_t div = Div6(qp);
        const int32_t mod = qp - 6 * div;
        const int bits = qp <= 29 ? div : div - 3;
        out.round = qp <= 29 ? 8 : 1;
        out.shift = qp <= 29 ? 4 : 1;
        out.wide = false;
        for (int p = 0; p < 16; ++p) {
            out.scale[p] = int32_t(table.mScale[list][mod][component][p]) * (1 << bits);
            out.wide |= out.scale[p] != int16_t(out.scale[p]);
        }
    }

    // Turns the parsed levels into residual samples; pattern is the
    // macroblock's pattern byte, intra selects scaling list 0. codedMask:
    // bit 1 + b luma block b, bit 19 + 4 m + j chroma AC block j of m has
    // levels (a clear bit: all zero); the 4x4 pairs of two clear bits skip
    // the dequantisation and transform.
    static void H2ReconstructResidual(H2MbResidual& residual, uint32_t pattern, bool intra, int32_t qpY,
                                      int32_t chromaOffset, int32_t secondChromaOffset, const H2DecodeTables& tables,
                                      const H2SliceTables& slice, H2MbWork& work, H2CodedBlockMask codedMask = ~0u)
    {
        const int list = intra ? 0 : 1;
        int16_t* v = residual.mCoefficients.mValues;
        int16_t* dc = residual.mDc.mValues;
        const uint32_t cbpLuma = pattern & 15;
        const uint32_t cbpChroma = (pattern >> kPatternChromaShift) & 3;
        const bool intra16x16 = (pattern & kPatternIntra16x16) != 0;
        const H2LevelScale4x4& scale4x4 = slice.mLevelScale4x4;

        if (intra16x16)
            LumaDc(dc, scale4x4, list, qpY);

        int32_t qpc[2];
        qpc[0] = tables.mChromaQpTable[qpY + chromaOffset + 12];
        qpc[1] = tables.mChromaQpTable[qpY + secondChromaOffset + 12];
        if (cbpChroma != 0)
            ChromaDc(dc + 16, scale4x4, list, qpc);

        int firstPair = 0;
        if (pattern & kPatternTransform8x8) {
            Luma8x8(v, cbpLuma, slice.mLevelScale8x8, list, qpY, work);
            firstPair = 8;
        }
        Scale4x4 scales[3];
        bool haveScale[3] = {false, false, false};
        for (int k = firstPair; k < 12; ++k) {
            const int component = k < 8 ? 0 : k < 10 ? 1 : 2;
            // Pair k holds blocks 2k and 2k + 1 (luma), AC blocks 2 (k - 8)
            // and 2 (k - 8) + 1 of its chroma component.
            const bool levels = ((codedMask >> (k < 8 ? 1 + 2 * k : 3 + 2 * k)) & 3) != 0;
            const bool coded = levels && (component == 0 ? ((cbpLuma >> (k >> 1)) & 1) != 0 : cbpChroma == 2);
            const bool separateDc = component != 0 || intra16x16;
            int16_t* pair = v + 32 * k;
            const int16_t* pairDc = component == 0 ? dc + 2 * k : dc + 16 + 2 * (k - 8);
            if (coded) {
                if (!haveScale[component]) {
                    const int32_t qp = component == 0 ? qpY : qpc[component - 1];
                    MakeScale4x4(scale4x4, list, component, qp, scales[component]);
                    haveScale[component] = true;
                }
                const Scale4x4& s = scales[component];
                Ops::DequantPair(pair, s.scale, s.round, s.shift, s.wide);
                if (separateDc) {
                    pair[0] = pairDc[0];
                    pair[1] = pairDc[1];
                }
                Ops::InverseTransformPair(pair);
            } else if (separateDc) {
                const int16_t left = Ops::Wrap16(Ops::Wrap16(pairDc[0] + 32) >> 6);
                const int16_t right = Ops::Wrap16(Ops::Wrap16(pairDc[1] + 32) >> 6);
                // One row of the pair, then copied: four rows of eight.
                const int16_t row[8] = {left, left, left, left, right, right, right, right};
                for (int r = 0; r < 4; ++r)
                    std::memcpy(pair + 8 * r, row, sizeof row);
            }
        }
    }

private:
    // Inverse Hadamard of the column-major DC matrix, then its scale; value
    // b becomes the DC of luma block b.
    static void LumaDc(int16_t* dc, const H2LevelScale4x4& table, int list, int32_t qp)
    {
        const int32_t div = Div6(qp);
        const int32_t mod = qp - 6 * div;
        const int32_t s = table.mScale[list][mod][0][0];
        const int32_t scale = qp <= 29 ? s * (1 << div) : s * (1 << (div - 3));
        const int32_t round = qp <= 29 ? 32 : 4;
        const int shift = qp <= 29 ? 6 : 3;
        Ops::LumaDcTransform(dc, scale, round, shift);
    }

    // The 2x2 transforms and scales of both components' DC (parse order i of
    // component k at 4 (i >> 1) + 2k + (i & 1)), to the DC of Cb blocks 0..3
    // and then of Cr blocks 0..3.
    static void ChromaDc(int16_t* dc, const H2LevelScale4x4& table, int list, const int32_t* qpc)
    {
        int16_t out[8];
        for (int k = 0; k < 2; ++k) {
            const int16_t c0 = dc[2 * k], c1 = dc[2 * k + 1], c2 = dc[4 + 2 * k], c3 = dc[5 + 2 * k];
            const int16_t f[4] = {
                Ops::Wrap16(c0 + c1 + c2 + c3),
                Ops::Wrap16(c0 - c1 + c2 - c3),
                Ops::Wrap16(c0 + c1 - c2 - c3),
                Ops::Wrap16(c0 - c1 - c2 + c3),
            };
            const int32_t qp = qpc[k];
            const int32_t div = Div6(qp);
            const int32_t mod = qp - 6 * div;
            const int32_t s = table.mScale[list][mod][k + 1][0];
            const int32_t scale = qp <= 17 ? s * (1 << div) : s * (1 << (div - 3));
            const int shift = qp <= 17 ? 5 : 2;
            for (int i = 0; i < 4; ++i)
                out[4 * k + i] = Ops::Dequant(f[i], scale, 0, shift);
        }
        std::memcpy(dc, out, sizeof(out));
    }

    static void Luma8x8(int16_t* v, uint32_t cbpLuma, const H2LevelScale8x8& table, int list, int32_t qp,
                        H2MbWork& work)
    {
        const int32_t div = Div6(qp);
        const int32_t mod = qp - 6 * div;
        const int bits = qp <= 23 ? div : div - 4;
        int32_t scale[64];
        bool wide = false;
        for (int p = 0; p < 64; ++p) {
            scale[p] = int32_t(table.mScale[list][mod][0][p]) * (1 << bits);
            wide |= scale[p] != int16_t(scale[p]);
            work.mLevelScale8x8Cur[p] = int16_t(bits >= 16 ? 0 : scale[p]);
        }
        const int32_t round = qp <= 23 ? 32 : 2;
        const int shift = qp <= 23 ? 6 : 2;
        for (int q = 0; q < 4; ++q) {
            if (((cbpLuma >> q) & 1) == 0)
                continue;
            Ops::Dequant8x8(v + 64 * q, scale, round, shift, wide);
            Ops::InverseTransform8x8(v + 64 * q);
        }
    }
};
