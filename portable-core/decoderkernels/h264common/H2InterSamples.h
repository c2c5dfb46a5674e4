#pragma once

#include "portable-core/decoderkernels/h264common/H2MotionWords.h"
#include "portable-core/decoderkernels/h264common/H2BlockWeights.h"
#include "portable-core/decoderkernels/h264common/H2PredBlock.h"
#include "portable-core/decoderkernels/h264common/H2SliceContext.h"
#include "portable-core/decoderkernels/h264common/H2WeightEntry.h"
#include "portable-core/decoderkernels/h264common/H2WeightPair.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

// The second and third stages of inter prediction: the samples of every
// prediction block record into the prediction area (integer blocks copied,
// the others through the caller's interpolation functions, narrow blocks
// joined into rows of 8), then the twelve 8x4 pieces of the macroblock
// combined (copy, average or weights), the residual added and stored.
template <class Config>
class H2InterSamples {
public:
    using Ops = typename Config::Ops;

    // The prediction area's bound from scratch + 32, whatever the records.
    static constexpr int kAreaBytes = 1920;

    // Where each list's samples start in the prediction area (Cr 256 bytes
    // after Cb).
    struct Starts {
        uint8_t* luma[2];
        uint8_t* cb[2];
    };

    // The records of list 0 are [0, lumaEnd0) and [0, chromaEnd0), those of
    // list 1 run to lumaEnd and chromaEnd. dropped: a block of the
    // macroblock had no usable reference.
    static Starts H2FetchPredSamples(const H2PredBlock* records, int lumaEnd0, int lumaEnd, int chromaEnd0,
                                     int chromaEnd, uint8_t* scratch, H2InterpFunction const* luma,
                                     H2InterpFunction const* chroma, int32_t strideY, int32_t strideC, bool dropped)
    {
        Starts starts;
        uint8_t* dst = scratch + 32;
        // A block without a usable reference shifts the blocks after it:
        // the area then starts as a fixed value, not as stale samples.
        if (dropped)
            std::memset(dst, 128, kAreaBytes);
        const int lumaBounds[3] = {0, lumaEnd0, lumaEnd};
        for (int list = 0; list < 2; ++list) {
            starts.luma[list] = dst;
            uint32_t previousBits = ~0u;  // bits 6-9 of the previous record, or none to join
            for (int i = lumaBounds[list]; i < lumaBounds[list + 1]; ++i) {
                const H2PredBlock& block = records[i];
                const uint32_t word = block.mLumaWord;
                if ((word & 0x75B) == 0x140 && int32_t(word) >= (32 << 16)) {
                    // The common block: integer, 8x8, every row inside the
                    // plane (code 32 or more), no clamp.
                    Ops::CopyRows8(dst, block.mLumaSrc, strideY, 8);
                    dst += 64;
                    previousBits = 0x5;
                    continue;
                }
                const int rows = 4 << ((word >> 8) & 3);
                const int index = int(word & 3) + 4 * int((word >> 3) & 3) + ((word & 0x400) ? 16 : 0);
                uint8_t* const at = dst;
                if (index == 0)
                    dst = CopyRows(at, block.mLumaSrc, strideY, rows, (word & 0x40) ? 8 : 4, int16_t(word >> 16), 32, 16);
                else
                    dst = luma[index](at, &block, strideY);
                const uint32_t bits = (word >> 6) & 15;
                if ((bits & 3) == 0 && bits == previousBits) {
                    // Two 4-wide blocks make one 8-wide block.
                    for (int y = 0; y < rows; ++y)
                        std::memcpy(at - 8 * rows + 8 * y + 4, at + 8 * y, 4);
                    dst = at;
                    previousBits = ~0u;
                } else {
                    previousBits = bits;
                }
            }
        }
        const int chromaBounds[3] = {0, chromaEnd0, chromaEnd};
        for (int list = 0; list < 2; ++list) {
            starts.cb[list] = dst;
            uint8_t stack[16];
            int depth = 0;
            for (int i = chromaBounds[list]; i < chromaBounds[list + 1]; ++i) {
                const H2PredBlock& block = records[i];
                const uint32_t word = block.mChromaWord;
                if ((word & 0x7FF) == 0x140 && int32_t(word) >= (16 << 16) && !dropped) {
                    // The common block: integer, 4x4, every row inside the
                    // plane, no clamp. After a 4x4 block it fills that
                    // block's right half (the two make one 8x4 block).
                    if (depth > 0 && stack[depth - 1] == 0x5) {
                        CopyRows(dst - 28, block.mCbSrc, strideC, 4, 4, 16, 16, 8);
                        CopyRows(dst - 28 + 256, block.mCrSrc, strideC, 4, 4, 16, 16, 8);
                        stack[depth - 1] = 0x6;
                    } else {
                        CopyRows(dst, block.mCbSrc, strideC, 4, 4, 16, 16, 8);
                        dst = CopyRows(dst + 256, block.mCrSrc, strideC, 4, 4, 16, 16, 8) - 256;
                        if (depth < 16)
                            stack[depth++] = 0x5;
                    }
                    continue;
                }
                const int heightCode = int((word >> 8) & 3);
                const int rows = 2 << heightCode;
                // Join with the blocks before it while the codes pair up.
                uint8_t code = uint8_t(((word >> 6) & 3) | (heightCode << 2));
                const bool copied = block.mCbSrc != nullptr && (word & 0x43F) == 0;
                if (copied && !dropped && depth > 0 && stack[depth - 1] == code && (code & 3) < 2 &&
                    ((code & 3) == 0 || heightCode > 0)) {
                    // An integer block that joins the one before it is
                    // copied straight into that block's right half (the
                    // first join below, without the second copy).
                    const int widthCode = code & 3;
                    const int width = 2 << widthCode;
                    const int32_t rowCode = int16_t(word >> 16);
                    uint8_t* const right = dst - 8 * rows + width;
                    CopyRows(right, block.mCbSrc, strideC, rows, width, rowCode, 16, 8);
                    CopyRows(right + 256, block.mCrSrc, strideC, rows, width, rowCode, 16, 8);
                    code = uint8_t((widthCode + 1) | (heightCode << 2));
                    --depth;
                } else if (block.mCbSrc == nullptr) {
                    dst += 8 * rows;
                } else if (copied) {
                    const int width = 2 << ((word >> 6) & 3);
                    const int32_t rowCode = int16_t(word >> 16);
                    CopyRows(dst, block.mCbSrc, strideC, rows, width, rowCode, 16, 8);
                    dst = CopyRows(dst + 256, block.mCrSrc, strideC, rows, width, rowCode, 16, 8) - 256;
                } else {
                    const int index = ((word & 7) != 0 ? 1 : 0) + (((word >> 3) & 7) != 0 ? 2 : 0) +
                                      ((word & 0x400) ? 4 : 0);
                    dst = chroma[index](dst, &block, strideC);
                }
                while (depth > 0 && stack[depth - 1] == code && (code & 3) < 2) {
                    const int widthCode = code & 3, h = code >> 2, n = 2 << h;
                    if (widthCode == 0 || h > 0) {
                        uint8_t* block0 = dst - 16 * n;
                        // Fixed-size copies: 2 or 4 bytes a row.
                        for (int plane = 0; plane < 2; ++plane)
                            for (int y = 0; y < n; ++y) {
                                uint8_t* const to = block0 + 256 * plane + 8 * y;
                                const uint8_t* const from = block0 + 256 * plane + 8 * (n + y);
                                if (widthCode == 0)
                                    std::memcpy(to + 2, from, 2);
                                else
                                    std::memcpy(to + 4, from, 4);
                            }
                        dst -= 8 * n;
                        code = uint8_t((widthCode + 1) | (h << 2));
                    } else {
                        code = uint8_t(1 | (1 << 2));  // two 4x2 blocks already make a 4x4
                    }
                    --depth;
                }
                if (depth < 16)
                    stack[depth++] = code;
            }
        }
        return starts;
    }

    // The weights of one pair in lanes per component, with their identity
    // masks: kept from macroblock to macroblock of a slice, whose weight
    // tables do not change, while the pair stays the same.
    struct PairLanes {
        const H2WeightEntry* entry = nullptr;
        const H2WeightPair* pair = nullptr;
        uint32_t identity[3] = {};
        typename Ops::PieceWeights lanes[3] = {};
    };

    // The combination of the twelve pieces into view planes at the
    // macroblock. refWords: the macroblock's top-left word per list, wordRow
    // the map row pitch; pairRowCount: N of the weight pair rows
    // (mWeightL0Count, doubled for MBAFF field macroblocks); residual: the
    // 384 residual samples, or null.
    // held: the lanes of the slice's last uniformly weighted macroblock, or
    // null.
    static void H2CombinePrediction(const Starts& starts, uint32_t pieceMask, bool mixedChroma,
                                    const H2WeightEntry& weights, int32_t pairRowCount,
                                    const H2RefWord* const* refWords, ptrdiff_t wordRow, const int16_t* residual,
                                    uint8_t* planeY, uint8_t* planeCb, uint8_t* planeCr, int32_t strideY,
                                    int32_t strideC, PairLanes* held = nullptr)
    {
        const uint32_t weighted = uint32_t(weights.mWeightedPieces) | (mixedChroma ? 0xF00u : 0u);
        // Every piece predicted the same way (the lists cover the whole
        // macroblock alike, the same weights or none everywhere): one kind
        // and one set of weights for all twelve.
        const uint32_t uses0 = pieceMask & 0xFFF, uses1 = (pieceMask >> 12) & 0xFFF;
        if ((uses0 == 0 || uses0 == 0xFFF) && (uses1 == 0 || uses1 == 0xFFF) && (uses0 | uses1) != 0 &&
            ((weighted & 0xFFF) == 0 || (weighted & 0xFFF) == 0xFFF)) {
            const Uniform u{starts, uses0 != 0, uses1 != 0, residual, {planeY, planeCb, planeCr}, strideY, strideC};
            // Never read by the unweighted kinds; static, so not cleared per
            // call.
            static const typename Ops::PieceWeights none[1] = {};
            if ((weighted & 0xFFF) == 0) {
                for (int c = 0; c < 3; ++c)
                    if (uses0 != 0 && uses1 != 0)
                        u.template Run<Ops::kPieceAverage>(c, none[0]);
                    else
                        u.template Run<Ops::kPieceCopy>(c, none[0]);
                return;
            }
            if (SameReferences(refWords, wordRow)) {
                const H2WeightPair& pair = QuadrantPair(0, weights, pairRowCount, refWords, wordRow);
                if (held == nullptr) {
                    PairLanes local;
                    RunUniformWeighted(u, weights, pair, local);
                } else {
                    RunUniformWeighted(u, weights, pair, *held);
                }
                return;
            }
        }
        Combination k{weights, pairRowCount, refWords, wordRow, residual, pieceMask, weighted};
        k.cursor[0][0] = starts.luma[0];
        k.cursor[0][1] = starts.luma[1];
        k.cursor[1][0] = starts.cb[0];
        k.cursor[1][1] = starts.cb[1];
        k.cursor[2][0] = starts.cb[0] + 256;
        k.cursor[2][1] = starts.cb[1] + 256;
        k.plane[0] = planeY;
        k.plane[1] = planeCb;
        k.plane[2] = planeCr;
        k.stride[0] = strideY;
        k.stride[1] = k.stride[2] = strideC;
        // Every piece with its position and component known at compile time.
        [&k]<int... m>(std::integer_sequence<int, m...>) {
            (k.template Piece<m>(), ...);
        }(std::make_integer_sequence<int, 12>{});
    }

    // A uniformly weighted macroblock with one pair everywhere: the pair's
    // lanes refreshed when they are not the held ones, then every component.
    template <class U>
    [[gnu::always_inline]] static void RunUniformWeighted(const U& u, const H2WeightEntry& weights,
                                                          const H2WeightPair& pair, PairLanes& lanes)
    {
        static const typename Ops::PieceWeights none[1] = {};
        if (lanes.entry != &weights || lanes.pair != &pair) {
            lanes.entry = &weights;
            lanes.pair = &pair;
            for (int c = 0; c < 3; ++c) {
                const H2BlockWeights blockWeights = PairWeights(c, pair, pair, weights);
                lanes.identity[c] = IdentityMask(blockWeights);
                lanes.lanes[c] = Ops::PrepareWeights(blockWeights);
            }
        }
        for (int c = 0; c < 3; ++c) {
            const int kind = IdentityKind(lanes.identity[c], u.uses0, u.uses1);
            if (kind == Ops::kPieceWeighted)
                u.template Run<Ops::kPieceWeighted>(c, lanes.lanes[c]);
            else if (kind == Ops::kPieceAverage)
                u.template Run<Ops::kPieceAverage>(c, none[0]);
            else
                u.template Run<Ops::kPieceCopy>(c, none[0]);
        }
    }

    // The weights of piece m from the pairs of the reference indices under
    // its left and right halves.
    static H2BlockWeights BlockWeights(int m, const H2WeightEntry& weights, int32_t pairRowCount,
                                       const H2RefWord* const* refWords, ptrdiff_t wordRow)
    {
        const int c = m < 8 ? 0 : m < 10 ? 1 : 2;
        const int q0 = c == 0 ? m >> 1 : 2 * (m & 1);
        const int q1 = c == 0 ? q0 : q0 + 1;
        return PairWeights(c, QuadrantPair(q0, weights, pairRowCount, refWords, wordRow),
                           QuadrantPair(q1, weights, pairRowCount, refWords, wordRow), weights);
    }

    // The pair of the reference indices of quadrant q (x q & 1, y q >> 1).
    static const H2WeightPair& QuadrantPair(int q, const H2WeightEntry& weights, int32_t pairRowCount,
                                            const H2RefWord* const* refWords, ptrdiff_t wordRow)
    {
        int32_t refIdx[2];
        for (int list = 0; list < 2; ++list) {
            const int32_t r = (refWords[list][(q >> 1) * wordRow + (q & 1)] >> 6) - 1;
            refIdx[list] = r < 0 ? -1 : r;
        }
        return weights.mWeightPairs[(refIdx[0] + 1) + (refIdx[1] + 1) * (pairRowCount + 1)];
    }

    // The weights of component c from the pairs under the left and right
    // halves of a piece, each pair checked for products beyond int16.
    static H2BlockWeights PairWeights(int c, const H2WeightPair& left, const H2WeightPair& right,
                                      const H2WeightEntry& weights)
    {
        H2BlockWeights w{};
        w.mShift = c == 0 ? weights.mLumaWeightShift : weights.mChromaWeightShift;
        const H2WeightPair* halves[2] = {&left, &right};
        for (int half = 0; half < 2; ++half) {
            const H2WeightPair& pair = *halves[half];
            const int16_t w0 = c == 0 ? pair.mWeight0Y : c == 1 ? pair.mWeight0Cb : pair.mWeight0Cr;
            const int16_t w1 = c == 0 ? pair.mWeight1Y : c == 1 ? pair.mWeight1Cb : pair.mWeight1Cr;
            const uint32_t bits = (pair.mWeightOffsets >> (10 * c)) & 0x3FF;
            w.mWeight0[half] = w0;
            w.mWeight1[half] = w1;
            w.mOffset[half] = int16_t(int32_t(bits << 22) >> 22);
            w.mWide |= 255 * (std::abs(int32_t(w0)) + std::abs(int32_t(w1))) > 32767;
        }
        return w;
    }

private:
    // Weights that give exactly the unweighted prediction: bit 0, list 0
    // alone copied (w0 = 2^(shift + 1), w1 = 0, no offset); bit 1, list 1
    // alone; bit 2, both lists averaged (w0 = w1 = 2^shift, no offset).
    static uint32_t IdentityMask(const H2BlockWeights& w)
    {
        if (w.mShift < 0 || w.mShift > 13)
            return 0;
        const int32_t one = 1 << w.mShift;
        uint32_t mask = 7;
        for (int half = 0; half < 2; ++half) {
            const int32_t w0 = w.mWeight0[half], w1 = w.mWeight1[half];
            if (w.mOffset[half] != 0)
                return 0;
            if (!(w0 == 2 * one && w1 == 0))
                mask &= ~1u;
            if (!(w0 == 0 && w1 == 2 * one))
                mask &= ~2u;
            if (!(w0 == one && w1 == one))
                mask &= ~4u;
        }
        return mask;
    }
    // The kind a weighted piece takes: the unweighted one its weights equal,
    // else the weights.
    static int IdentityKind(uint32_t identity, bool use0, bool use1)
    {
        if (use0 && use1)
            return (identity & 4) ? Ops::kPieceAverage : Ops::kPieceWeighted;
        if (use0)
            return (identity & 1) ? Ops::kPieceCopy : Ops::kPieceWeighted;
        return (identity & 2) ? Ops::kPieceCopy : Ops::kPieceWeighted;
    }

    // Both lists' words of the four quadrants give the same reference
    // indices.
    static bool SameReferences(const H2RefWord* const* refWords, ptrdiff_t wordRow)
    {
        for (int list = 0; list < 2; ++list) {
            const H2RefWord* words = refWords[list];
            const int32_t r = words[0] >> 6;
            if ((words[1] >> 6) != r || (words[wordRow] >> 6) != r || (words[wordRow + 1] >> 6) != r)
                return false;
        }
        return true;
    }

    // Twelve pieces of one kind: a list's samples step 32 bytes a piece
    // when the list predicts them, else every piece reads the list's first
    // bytes, as on the piece by piece path.
    struct Uniform {
        const Starts& starts;
        bool uses0, uses1;
        const int16_t* residual;
        uint8_t* plane[3];
        int32_t strideY, strideC;

        // The pieces of component c.
        template <int kind>
        [[gnu::always_inline]] void Run(int c, const typename Ops::PieceWeights& w) const
        {
            if (residual != nullptr)
                Pieces<kind, true>(c, w);
            else
                Pieces<kind, false>(c, w);
        }

        // The pieces written out, with whether a residual is added known at
        // compile time.
        template <int kind, bool kResidual>
        [[gnu::always_inline]] void Pieces(int c, const typename Ops::PieceWeights& w) const
        {
            // A copy of list 1 alone reads its samples as the first source.
            const bool swap = kind == Ops::kPieceCopy && !uses0;
            const int step0 = (swap ? uses1 : uses0) ? 32 : 0, step1 = uses1 ? 32 : 0;
            if (c == 0) {
                const uint8_t* const luma0 = swap ? starts.luma[1] : starts.luma[0];
                const uint8_t* const luma1 = starts.luma[1];
                uint8_t* const origin = plane[0];
                const int32_t stride = strideY;
                const int16_t* const res = residual;
                // Piece m at x 8 (m & 2), y 8 (m & 4) + 4 (m & 1).
                [&]<int... m>(std::integer_sequence<int, m...>) __attribute__((always_inline)) {
                    (Ops::PredictPiece(kind, luma0 + step0 * m, luma1 + step1 * m, w,
                                       kResidual ? res + 32 * m : nullptr,
                                       origin + 4 * (m & 2) + ptrdiff_t(2 * (m & 4) + 4 * (m & 1)) * stride, stride),
                     ...);
                }(std::make_integer_sequence<int, 8>{});
                return;
            }
            const uint8_t* const cb0 = swap ? starts.cb[1] : starts.cb[0];
            const int offset = 256 * (c - 1);
            const int m = 6 + 2 * c;
            Ops::PredictPiece(kind, cb0 + offset, starts.cb[1] + offset, w, kResidual ? residual + 32 * m : nullptr,
                              plane[c], strideC);
            Ops::PredictPiece(kind, cb0 + offset + step0, starts.cb[1] + offset + step1, w,
                              kResidual ? residual + 32 * (m + 1) : nullptr, plane[c] + ptrdiff_t(4) * strideC,
                              strideC);
        }
    };

    // What the combination of one macroblock carries from piece to piece.
    struct Combination {
        const H2WeightEntry& weights;
        int32_t pairRowCount;
        const H2RefWord* const* refWords;
        ptrdiff_t wordRow;
        const int16_t* residual;
        uint32_t pieceMask;
        uint32_t weighted;  // bit m: piece m takes the weighted path
        const uint8_t* cursor[3][2] = {};
        uint8_t* plane[3] = {};
        int32_t stride[3] = {};
        // The weight pair of each 8x8 quadrant, looked up when a piece first
        // needs it: the two luma pieces of a quadrant and the chroma pieces
        // over it share it. The prepared weights are kept while the next
        // weighted piece has the same component and pairs.
        const H2WeightPair* pairs[4] = {};
        const H2WeightPair* held[2] = {};
        int heldComponent = -1;
        uint32_t heldIdentity = 0;
        typename Ops::PieceWeights w{};

        template <int m>
        [[gnu::always_inline]] void Piece()
        {
            constexpr int c = m < 8 ? 0 : m < 10 ? 1 : 2;
            const bool use0 = (pieceMask >> m) & 1, use1 = (pieceMask >> (m + 12)) & 1;
            const uint8_t* s0 = cursor[c][0];
            const uint8_t* s1 = cursor[c][1];
            int kind;
            if (!use0 && !use1) {
                // No list predicts the piece: a fixed value, not whatever
                // the area held.
                kind = Ops::kPieceFill;
            } else if ((weighted >> m) & 1) {
                kind = Ops::kPieceWeighted;
                // Luma pieces 2q and 2q + 1 cover quadrant q; chroma piece
                // m covers quadrants 2 (m & 1) and 2 (m & 1) + 1.
                constexpr int q0 = c == 0 ? m >> 1 : 2 * (m & 1);
                constexpr int q1 = c == 0 ? q0 : q0 + 1;
                if (pairs[q0] == nullptr)
                    pairs[q0] = &QuadrantPair(q0, weights, pairRowCount, refWords, wordRow);
                if (pairs[q1] == nullptr)
                    pairs[q1] = &QuadrantPair(q1, weights, pairRowCount, refWords, wordRow);
                if (c != heldComponent || pairs[q0] != held[0] || pairs[q1] != held[1]) {
                    const H2BlockWeights blockWeights = PairWeights(c, *pairs[q0], *pairs[q1], weights);
                    w = Ops::PrepareWeights(blockWeights);
                    heldIdentity = IdentityMask(blockWeights);
                    held[0] = pairs[q0];
                    held[1] = pairs[q1];
                    heldComponent = c;
                }
                kind = IdentityKind(heldIdentity, use0, use1);
                if (kind == Ops::kPieceCopy && !use0)
                    s0 = s1;
            } else if (use0 && use1) {
                kind = Ops::kPieceAverage;
            } else {
                kind = Ops::kPieceCopy;
                if (!use0)
                    s0 = s1;
            }
            if (use0)
                cursor[c][0] += 32;
            if (use1)
                cursor[c][1] += 32;
            constexpr int x = c == 0 && (m & 2) ? 8 : 0;
            constexpr int y = c == 0 ? ((m & 4) ? 8 : 0) + ((m & 1) ? 4 : 0) : ((m & 1) ? 4 : 0);
            uint8_t* const dst = plane[c] + x + ptrdiff_t(y) * stride[c];
            Ops::PredictPiece(kind, s0, s1, w, residual ? residual + 32 * m : nullptr, dst, stride[c]);
        }
    };

    // Rows of an integer block into 8-byte rows; the source steps after
    // output row i only where the vertical code says the row is inside the
    // plane. free/topBase: the luma (32) or chroma (16) base of top codes;
    // bottomBase: 16 or 8.
    [[gnu::always_inline]] static uint8_t* CopyRows(uint8_t* dst, const uint8_t* src, int32_t stride, int rows,
                                                    int width, int32_t code, int32_t topBase, int32_t bottomBase)
    {
        if (code >= topBase) {
            // Inside the plane at the top (the common case): every row steps.
            if (width == 8 && (rows & 3) == 0)
                Ops::CopyRows8(dst, src, stride, rows);
            else if (width == 8)
                for (int i = 0; i < rows; ++i, src += stride)
                    std::memcpy(dst + 8 * i, src, 8);
            else if (width == 4 && rows == 4)
                for (int i = 0; i < 4; ++i)
                    std::memcpy(dst + 8 * i, src + ptrdiff_t(i) * stride, 4);
            else if (width == 4)
                for (int i = 0; i < rows; ++i, src += stride)
                    std::memcpy(dst + 8 * i, src, 4);
            else
                for (int i = 0; i < rows; ++i, src += stride)
                    std::memcpy(dst + 8 * i, src, size_t(width));
            return dst + 8 * rows;
        }
        for (int i = 0; i < rows; ++i) {
            // Fixed-size copies for the common widths.
            if (width == 8)
                std::memcpy(dst + 8 * i, src, 8);
            else if (width == 4)
                std::memcpy(dst + 8 * i, src, 4);
            else
                std::memcpy(dst + 8 * i, src, size_t(width));
            const bool step = code >= 0 ? i >= topBase - code : i < -code - bottomBase;
            if (step)
                src += stride;
        }
        return dst + 8 * rows;
    }
};
