#pragma once

#include "portable-core/decoderkernels/h264common/H2Colocated.h"
#include "portable-core/decoderkernels/h264common/H2MotionWords.h"
#include "portable-core/decoderkernels/h264common/H2StructureView.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Packed vectors: horizontal in bits 16-31, vertical in bits 0-15.
constexpr int16_t H2MvX(H2PackedMv mv) { return int16_t(mv >> 16); }
constexpr int16_t H2MvY(H2PackedMv mv) { return int16_t(mv & 0xFFFF); }
constexpr H2PackedMv H2PackMv(int32_t x, int32_t y) { return (H2PackedMv(uint16_t(x)) << 16) | uint16_t(y); }

// Luma motion vector prediction of the frame and field kernels over the
// picture's motion maps: neighbours A, B, C (D in place of C), the
// single-match, directional and median predictors, mvd addition with 16-bit
// wrap-around, storing, P_Skip, and the pieces of the direct modes that do
// not depend on the kernel's loop. Every neighbour comes from the maps, so the
// layer keeps no state between macroblocks.
template <class Config>
class H2MotionPrediction {
public:
    using Ops = typename Config::Ops;

    // A neighbour as prediction sees it: refIdx (-1 when not available, intra
    // or not using the list) and vector ((0, 0) when not available).
    struct Neighbour {
        int32_t refIdx;
        H2PackedMv mv;
        bool available;
        int field = 0;  // MBAFF: bit 5 of the word, written by a field macroblock
    };

    // A macroblock's place in its view's maps: its top-left word and vector
    // per list, the map row pitches and the slice's tag.
    struct Place {
        H2RefWord* words[2];
        H2PackedMv* mvs[2];
        ptrdiff_t wordRow;  // 2W
        ptrdiff_t mvRow;    // 4W
        int32_t tag;        // mSliceTag & 15
        H2RefWord kind = 0;  // MBAFF: 0x20 in the words a field macroblock writes
        // The neighbour at sample offset (px, py) from the top-left sample.
        Neighbour Sample(int list, int px, int py, bool) const { return Read(*this, list, px >> 2, py >> 2); }
    };

    static Place At(const H2StructureView& view, int32_t mbX, int32_t mbY, int32_t sliceTag)
    {
        const ptrdiff_t w = view.mMotionWidth;
        Place place;
        for (int list = 0; list < 2; ++list) {
            place.words[list] = view.mRefWords[list] + 4 * w * (mbY + 1) + 2 * (mbX + 1);
            place.mvs[list] = view.mMvs[list] + 16 * w * (mbY + 1) + 4 * (mbX + 1);
        }
        place.wordRow = 2 * w;
        place.mvRow = 4 * w;
        place.tag = sliceTag & 15;
        return place;
    }

    // Column and row of a luma4x4BlkIdx within its macroblock.
    static constexpr int BlockX(int blkIdx) { return ((blkIdx >> 1) & 2) | (blkIdx & 1); }
    static constexpr int BlockY(int blkIdx) { return ((blkIdx >> 2) & 2) | ((blkIdx >> 1) & 1); }

    static H2RefWord& WordAt(const Place& p, int list, int x, int y)
    {
        return p.words[list][(y >> 1) * p.wordRow + (x >> 1)];
    }
    static H2PackedMv& MvAt(const Place& p, int list, int x, int y) { return p.mvs[list][y * p.mvRow + x]; }

    // The block at column x and row y (-1..4) of the macroblock in list's
    // maps: available when its word is not negative and carries the tag.
    static Neighbour Read(const Place& p, int list, int x, int y)
    {
        const H2RefWord w = WordAt(p, list, x, y);
        if (w < 0 || (w & 15) != p.tag)
            return {-1, 0, false};
        return {(w >> 6) - 1, MvAt(p, list, x, y), true};
    }

    // A, B and C of a partition starting at blkIdx, w4 blocks wide, after the
    // substitutions of D for C and of A for B and C. S: a Place, or an
    // MbaffPlace whose neighbours may be of the other kind.
    template <class S>
    static void Neighbours(const S& s, int list, int blkIdx, int w4, Neighbour& a, Neighbour& b, Neighbour& c)
    {
        const int x = 4 * BlockX(blkIdx), y = 4 * BlockY(blkIdx);
        a = s.Sample(list, x - 1, y, true);
        b = s.Sample(list, x, y - 1, false);
        // Positions inside the macroblock that are decoded later.
        const bool later = (blkIdx + w4) % 8 == 4 && blkIdx % 8 != 0;
        c = later ? Neighbour{-1, 0, false} : s.Sample(list, x + 4 * w4, y - 1, false);
        if (!c.available)
            c = s.Sample(list, x - 1, y - 1, false);
        if (!b.available && !c.available && a.available)
            b = c = a;
    }

    // The predictor of a partition for refIdx; widthCode and heightCode 0, 1,
    // 2 for 4, 8, 16 samples. directional: the 16x8 and 8x16 rules apply
    // (false in spatial direct).
    template <class S>
    static H2PackedMv Predict(const S& s, int list, int blkIdx, int widthCode, int heightCode, int32_t refIdx,
                              bool directional = true)
    {
        Neighbour a, b, c;
        Neighbours(s, list, blkIdx, 1 << widthCode, a, b, c);
        return Choose(a, b, c, blkIdx, widthCode, heightCode, refIdx, directional);
    }

    static H2PackedMv Choose(const Neighbour& a, const Neighbour& b, const Neighbour& c, int blkIdx, int widthCode,
                             int heightCode, int32_t refIdx, bool directional)
    {
        const bool ma = a.refIdx == refIdx, mb = b.refIdx == refIdx, mc = c.refIdx == refIdx;
        if (int(ma) + int(mb) + int(mc) == 1)
            return ma ? a.mv : mb ? b.mv : c.mv;
        if (directional) {
            if (widthCode == 2 && heightCode == 1) {
                if (blkIdx == 0 && mb)
                    return b.mv;
                if (blkIdx == 8 && ma)
                    return a.mv;
            } else if (widthCode == 1 && heightCode == 2) {
                if (blkIdx == 0 && ma)
                    return a.mv;
                if (blkIdx == 4 && mc)
                    return c.mv;
            }
        }
        return Ops::MedianMv(a.mv, b.mv, c.mv);
    }

    // Predictor plus mvd per component, modulo 65536.
    static H2PackedMv AddMvd(H2PackedMv predictor, int32_t mvdX, int32_t mvdY)
    {
        return H2PackMv(H2MvX(predictor) + mvdX, H2MvY(predictor) + mvdY);
    }

    // The vector into every 4x4 entry of the partition.
    static void Store(const Place& p, int list, int blkIdx, int widthCode, int heightCode, H2PackedMv mv)
    {
        const int x0 = BlockX(blkIdx), y0 = BlockY(blkIdx);
        const uint64_t pair = uint64_t(mv) * 0x100000001ull;
        for (int y = 0; y < 1 << heightCode; ++y) {
            H2PackedMv* const row = &MvAt(p, list, x0, y0 + y);
            if (widthCode == 0) {
                row[0] = mv;
                continue;
            }
            std::memcpy(row, &pair, sizeof pair);
            if (widthCode == 2)
                std::memcpy(row + 2, &pair, sizeof pair);
        }
    }

    // The 16 vectors of the macroblock in both lists to 0.
    static void Clear(const Place& p)
    {
        for (int list = 0; list < 2; ++list)
            for (int y = 0; y < 4; ++y)
                std::memset(&MvAt(p, list, 0, y), 0, 4 * sizeof(H2PackedMv));
    }

    // P_Skip's list-0 vector (refIdx 0; the words are written by the parse).
    // The zero tests see A and B as converted to the current kind.
    template <class S>
    static H2PackedMv PSkip(const S& s)
    {
        const Neighbour a = s.Sample(0, -1, 0, true), b = s.Sample(0, 0, -1, false);
        if (!a.available || !b.available)
            return 0;
        if ((a.refIdx == 0 && a.mv == 0) || (b.refIdx == 0 && b.mv == 0))
            return 0;
        return Predict(s, 0, 0, 2, 2, 0);
    }

    // The smallest non-negative of the three, or -1: the unsigned 16-bit
    // minimum sorts negative values above every other.
    static int32_t MinPositive(int32_t a, int32_t b, int32_t c)
    {
        uint16_t m = uint16_t(a);
        if (uint16_t(b) < m)
            m = uint16_t(b);
        if (uint16_t(c) < m)
            m = uint16_t(c);
        return int16_t(m);
    }

    // colZeroFlag of one co-located block: refIdxCol 0 and both components
    // within -1..1 (the vertical one as stored).
    static bool ColZero(int32_t colRefIdxPlusOne, H2PackedMv mvCol)
    {
        const int16_t x = H2MvX(mvCol), y = H2MvY(mvCol);
        return colRefIdxPlusOne == 1 && x >= -1 && x <= 1 && y >= -1 && y <= 1;
    }

    // mvCol's vertical component for the current view: doubled from a field
    // to the frame view, halved toward zero from a frame to a field view
    // (factor f = (2 << colIsField) >> fieldView, applied as y x f / 2).
    static H2PackedMv ScaleColVertical(H2PackedMv mvCol, int32_t colStructure, int32_t fieldView)
    {
        return ScaleColVertical(mvCol, colStructure != 3, fieldView != 0);
    }
    static H2PackedMv ScaleColVertical(H2PackedMv mvCol, bool colField, bool currentField)
    {
        const int32_t f = (2 << int(colField)) >> int(currentField);
        return H2PackMv(H2MvX(mvCol), H2MvY(mvCol) * f / 2);
    }

    // Temporal direct: mvL0 = (S x mvCol + 4096) >> 13 with S = 32 x
    // DistScaleFactor, mvL1 = mvL0 - mvCol, per component.
    static void TemporalVectors(H2PackedMv mvCol, int32_t s, H2PackedMv& mvL0, H2PackedMv& mvL1)
    {
        const int32_t cx = H2MvX(mvCol), cy = H2MvY(mvCol);
        const int32_t x0 = (s * cx + 4096) >> 13, y0 = (s * cy + 4096) >> 13;
        mvL0 = H2PackMv(x0, y0);
        mvL1 = H2PackMv(x0 - cx, y0 - cy);
    }

    // The largest blocks of equal motion of a direct quadrant from its four
    // vectors (raster order) per list: the start blocks (bits 0-3 of the
    // quadrant's four), and the width and height codes.
    struct Merge {
        uint32_t starts;
        int widthCode;
        int heightCode;
    };
    static Merge MergeQuadrant(const H2PackedMv (*mv)[4], int lists)
    {
        bool rows = true, columns = true;  // equal within rows, within columns
        for (int list = 0; list < lists; ++list) {
            rows &= mv[list][0] == mv[list][1] && mv[list][2] == mv[list][3];
            columns &= mv[list][0] == mv[list][2] && mv[list][1] == mv[list][3];
        }
        if (rows && columns)
            return {0x1, 1, 1};
        if (rows)
            return {0x5, 1, 0};
        if (columns)
            return {0x3, 0, 1};
        return {0xF, 0, 0};
    }

    // The co-located macroblock's data in the maps of mColMaps: its first
    // word and vector per list, the current view's pitches and the row step
    // s (0 when a field is co-located with the frame view).
    struct ColPlace {
        const H2RefWord* words[2];
        const H2PackedMv* mvs[2];
        ptrdiff_t wordRow;
        ptrdiff_t mvRow;
        int s;
        bool colField;  // the co-located data are a field's
        // MBAFF: a field-coded pair of a co-located frame, whose refIdxCol
        // counts fields while the tables count the frame's references.
        bool pairField = false;
    };

    // False when there is no co-located picture.
    static bool ColAt(const H2Colocated& col, const H2StructureView& view, int32_t mbStride, int32_t mbX, int32_t mbY,
                      ColPlace& out)
    {
        if (col.mColMaps == nullptr)
            return false;
        const ptrdiff_t w = view.mMotionWidth;
        const bool bottom = col.mColStructure == 2;
        const ptrdiff_t word = 4 * w * (mbY + 1) + 2 * (mbX + 1) + 4 * ptrdiff_t(view.mColRowOffset) +
                               (bottom ? 2 * ptrdiff_t(mbStride) : 0);
        const ptrdiff_t mv = 16 * w * (mbY + 1) + 4 * (mbX + 1) + 16 * ptrdiff_t(view.mColRowOffset) +
                             (bottom ? 4 * ptrdiff_t(mbStride) : 0);
        for (int list = 0; list < 2; ++list) {
            out.words[list] = static_cast<const H2RefWord*>(col.mColMaps[list]) + word;
            out.mvs[list] = static_cast<const H2PackedMv*>(col.mColMaps[2 + list]) + mv;
        }
        out.wordRow = 2 * w;
        out.mvRow = 4 * w;
        // Any structure below 3 is a field, 3 or more a frame.
        out.colField = col.mColStructure < 3;
        out.s = out.colField && view.mFieldView == 0 ? 0 : 1;
        return true;
    }

    // The same for a macroblock of an MBAFF frame in view k: a co-located
    // frame's data count as a field's where its pair was field-coded (bit 5
    // of the list-0 word); the bottom field macroblock of a field pair then
    // reads the bottom field's rows, and so does a frame macroblock where
    // the caller found the bottom field nearer (mColBottomPair): a frame
    // macroblock takes the field of the pair nearer to it in order, and
    // always taking the top field would give it the wrong co-located
    // vectors whenever the bottom one is nearer.
    static bool ColAtMbaff(const H2Colocated& col, const H2StructureView& view, int k, int32_t mbStride,
                           int32_t mbX, int32_t row, ColPlace& out)
    {
        if (col.mColMaps == nullptr)
            return false;
        const ptrdiff_t w = view.mMotionWidth;
        ptrdiff_t word = 4 * w * (row + 1) + 2 * (mbX + 1) + 4 * ptrdiff_t(view.mColRowOffset);
        ptrdiff_t mv = 16 * w * (row + 1) + 4 * (mbX + 1) + 16 * ptrdiff_t(view.mColRowOffset);
        const auto* words0 = static_cast<const H2RefWord*>(col.mColMaps[0]);
        const bool pairField = col.mColStructure >= 3 && ((words0[word] >> 5) & 1) != 0;
        out.colField = col.mColStructure < 3 || pairField;
        out.pairField = pairField;
        const bool bottomRows =
            col.mColStructure == 2 || (pairField && (k == 2 || (k == 0 && col.mColBottomPair != 0)));
        if (bottomRows) {
            word += 2 * ptrdiff_t(mbStride);
            mv += 4 * ptrdiff_t(mbStride);
        }
        for (int list = 0; list < 2; ++list) {
            out.words[list] = static_cast<const H2RefWord*>(col.mColMaps[list]) + word;
            out.mvs[list] = static_cast<const H2PackedMv*>(col.mColMaps[2 + list]) + mv;
        }
        out.wordRow = 2 * w;
        out.mvRow = 4 * w;
        out.s = out.colField && k == 0 ? 0 : 1;
        return true;
    }

    // The co-located block under 4x4 block (x, y) of the macroblock: the
    // list-0 word and vector, or the list-1 ones where list 0 was unused (a
    // vector counts as 0 when neither list was used). Returns refIdxCol + 1.
    static int32_t ColBlock(const ColPlace& c, int x, int y, H2PackedMv& mv, int& list)
    {
        const int rows[4] = {0, c.s, 2, 2 + c.s};
        const ptrdiff_t word = (y >> 1 ? c.s : 0) * c.wordRow + (x >> 1);
        const ptrdiff_t vector = rows[y] * c.mvRow + x;
        list = (c.words[0][word] >> 6) != 0 ? 0 : 1;
        const int32_t refPlusOne = c.words[list][word] >> 6;
        mv = refPlusOne != 0 ? c.mvs[list][vector] : 0;
        return refPlusOne;
    }

    // The co-located position a block of quadrant q reads: itself, or with
    // direct_8x8_inference_flag the quadrant's outer corner.
    static void ColPosition(int q, int x, int y, bool inference, int& cx, int& cy)
    {
        cx = inference ? 3 * (q & 1) : x;
        cy = inference ? 3 * (q >> 1) : y;
    }

    static void WriteDirectWords(const Place& p, int q, int32_t refIdxL0, int32_t refIdxL1)
    {
        const int32_t refIdx[2] = {refIdxL0, refIdxL1};
        for (int list = 0; list < 2; ++list)
            p.words[list][(q >> 1) * p.wordRow + (q & 1)] =
                H2RefWord((((refIdx[list] < 0 ? -1 : refIdx[list]) + 1) << 6) | p.kind | p.tag | 0x10);
    }

    // A co-located vector scaled by the multipliers of its 4x4 column x:
    // lane 2x for the vertical and 2x + 1 for the horizontal component, each
    // product kept to 16 bits and halved toward zero.
    static H2PackedMv ScaleColByLanes(H2PackedMv mvCol, const int16_t* multiplier, int x)
    {
        return H2PackMv(int16_t(H2MvX(mvCol) * multiplier[2 * x + 1]) / 2, int16_t(H2MvY(mvCol) * multiplier[2 * x]) / 2);
    }

    // Temporal direct of quadrant q: words, vectors and its merged blocks
    // (both lists use them). With multiplier (eight lanes, as a row of four
    // vectors), the co-located vectors are scaled by its lanes; without,
    // vertically by the structures' factor.
    static Merge TemporalQuadrant(const Place& p, const ColPlace& c, const H2Colocated& col, int32_t fieldView,
                                  bool inference, int q, const int16_t* multiplier = nullptr)
    {
        H2PackedMv scaled[1][4];
        int32_t refIdxL0 = 0, s = 0;
        for (int k = 0; k < 4; ++k) {
            const int x = 2 * (q & 1) + (k & 1), y = 2 * (q >> 1) + (k >> 1);
            int cx, cy, list;
            ColPosition(q, x, y, inference, cx, cy);
            H2PackedMv mvCol;
            const int32_t refPlusOne = ColBlock(c, cx, cy, mvCol, list);
            scaled[0][k] = multiplier ? ScaleColByLanes(mvCol, multiplier, cx)
                                      : ScaleColVertical(mvCol, c.colField, fieldView != 0);
            if (k == 0 && refPlusOne > 0) {
                // One co-located word per quadrant. A field-coded pair's field
                // reference looks up its frame; a field macroblock then takes
                // the field of the same parity step. The pair's refIdxCol
                // counts fields while the maps count the frame's references:
                // taken as it is, it would pick the wrong reference (pictures
                // of MBAFF streams with temporal direct then differ from a
                // reference decoder's).
                int32_t r = refPlusOne - 1, step = 0;
                if (c.pairField) {
                    step = fieldView != 0 ? (r & 1) : 0;
                    r >>= 1;
                }
                if (r < col.mColToL0Count[list]) {
                    const int32_t m = col.mColToL0[list][r];
                    if (m >= 0) {
                        refIdxL0 = m + step;
                        s = col.mDistScale[refIdxL0];
                    }
                }
            }
        }
        WriteDirectWords(p, q, refIdxL0, 0);
        for (int k = 0; k < 4; ++k) {
            H2PackedMv l0, l1;
            TemporalVectors(scaled[0][k], s, l0, l1);
            const int x = 2 * (q & 1) + (k & 1), y = 2 * (q >> 1) + (k >> 1);
            MvAt(p, 0, x, y) = l0;
            MvAt(p, 1, x, y) = l1;
        }
        return MergeQuadrant(scaled, 1);
    }

    // colZeroFlag of the co-located blocks the direct quadrants read, as
    // bit 4 y + x of block (x, y): refIdxCol 0 (list 1's where list 0 was
    // unused) and both components of its vector within -1..1 as stored.
    [[gnu::always_inline]] static uint32_t ColZeroMask(const ColPlace& c, bool inference, uint32_t quadrants,
                                                       const int16_t* ones)
    {
        uint32_t mask = 0;
        if (inference) {
            // Only the outer corner of each quadrant is read: words 0, 1 of
            // word rows 0 and s, vectors 0, 3 of vector rows 0 and 2 + s.
            const ptrdiff_t lowerWord = c.s * c.wordRow, lowerMv = (2 + c.s) * c.mvRow;
            const ptrdiff_t wordAt[4] = {0, 1, lowerWord, lowerWord + 1};
            const ptrdiff_t mvAt[4] = {0, 3, lowerMv, lowerMv + 3};
            for (int q = 0; q < 4; ++q) {
                if (!((quadrants >> q) & 1))
                    continue;
                const ptrdiff_t word = wordAt[q];
                const int list = (c.words[0][word] >> 6) != 0 ? 0 : 1;
                const H2PackedMv mv = c.mvs[list][mvAt[q]];
                // Both components in -1..1: each plus 1 is 0..2 as unsigned.
                const bool zero = (c.words[list][word] >> 6) == 1 && uint16_t(H2MvX(mv) + 1) <= 2 &&
                                  uint16_t(H2MvY(mv) + 1) <= 2;
                mask |= zero ? 0x33u << (8 * (q >> 1) + 2 * (q & 1)) : 0u;
            }
            return mask;
        }
        // Every block reads its own: the small-vector test a row of four at a
        // time per list.
        const int rows[4] = {0, c.s, 2, 2 + c.s};
        uint32_t small[2][4];
        for (int list = 0; list < 2; ++list)
            for (int y = 0; y < 4; ++y)
                small[list][y] = Ops::SmallVectors4(c.mvs[list] + rows[y] * c.mvRow, ones);
        for (int q = 0; q < 4; ++q) {
            if (!((quadrants >> q) & 1))
                continue;
            for (int k = 0; k < 4; ++k) {
                const int x = 2 * (q & 1) + (k & 1), y = 2 * (q >> 1) + (k >> 1);
                const ptrdiff_t word = (y >> 1 ? c.s : 0) * c.wordRow + (x >> 1);
                const int list = (c.words[0][word] >> 6) != 0 ? 0 : 1;
                if ((c.words[list][word] >> 6) == 1 && ((small[list][y] >> x) & 1))
                    mask |= 1u << (4 * y + x);
            }
        }
        return mask;
    }

    // Spatial direct of a macroblock: the reference indices and vectors for
    // the direct quadrants (bit q of quadrants), their words and merged
    // blocks. uses[list]: the direct quadrants use the list.
    struct Spatial {
        int32_t refIdx[2];
        bool uses[2];
        Merge merge[4];
    };
    // ones: the eight lanes of 1 that bound colZeroFlag's vectors.
    // Neighbours come from s (the place itself, or its MBAFF view).
    static Spatial SpatialDirect(const Place& p, const ColPlace& c, const H2Colocated& col, bool inference,
                                 uint32_t quadrants, const int16_t* ones)
    {
        return SpatialDirect(p, p, c, col, inference, quadrants, ones);
    }
    template <class S>
    static Spatial SpatialDirect(const Place& p, const S& s, const ColPlace& c, const H2Colocated& col,
                                 bool inference, uint32_t quadrants, const int16_t* ones)
    {
        Spatial out{};
        H2PackedMv predictor[2] = {0, 0};
        for (int list = 0; list < 2; ++list) {
            Neighbour a, b, cc;
            Neighbours(s, list, 0, 4, a, b, cc);
            out.refIdx[list] = MinPositive(a.refIdx, b.refIdx, cc.refIdx);
            if (out.refIdx[list] >= 0)
                predictor[list] = Choose(a, b, cc, 0, 2, 2, out.refIdx[list], false);
        }
        const bool none = out.refIdx[0] < 0 && out.refIdx[1] < 0;
        if (none)
            out.refIdx[0] = out.refIdx[1] = 0;
        out.uses[0] = out.refIdx[0] >= 0;
        out.uses[1] = out.refIdx[1] >= 0;
        const bool colZeroUsed = !none && (out.refIdx[0] == 0 || out.refIdx[1] == 0) && col.mColRefKind != 3;
        // Bit 4 y + x: the co-located block under block (x, y) has
        // colZeroFlag. With the inference a quadrant's four blocks share its
        // corner's flag.
        const uint32_t zero = colZeroUsed ? ColZeroMask(c, inference, quadrants, ones) : 0;
        // The quadrant shapes follow from the zero bits alone when a list
        // with refIdx 0 has a vector the zeroing changes; else every block
        // of a quadrant moves alike.
        const bool shaped = (out.refIdx[0] == 0 && predictor[0] != 0) || (out.refIdx[1] == 0 && predictor[1] != 0);
        // The words of every direct quadrant, and each list's vector in
        // both halves of a 64-bit pair (two blocks of a quadrant row).
        H2RefWord words[2];
        uint64_t pairs[2];
        for (int list = 0; list < 2; ++list) {
            const int32_t r = out.uses[list] ? out.refIdx[list] : -1;
            words[list] = H2RefWord(((r + 1) << 6) | p.kind | p.tag | 0x10);
            pairs[list] = uint64_t(predictor[list]) * 0x100000001ull;
        }
        for (int q = 0; q < 4; ++q) {
            if (!((quadrants >> q) & 1))
                continue;
            const int x0 = 2 * (q & 1), y0 = 2 * (q >> 1);
            const uint32_t qz = (zero >> (4 * y0 + x0)) & 0x33;  // bits 0, 1 (upper row), 4, 5 (lower row)
            // A zero bit clears its half of the pair.
            const uint64_t keepUpper = ((qz & 1) ? 0 : 0xFFFFFFFFull) | ((qz & 2) ? 0 : 0xFFFFFFFF00000000ull);
            const uint64_t keepLower = ((qz & 0x10) ? 0 : 0xFFFFFFFFull) | ((qz & 0x20) ? 0 : 0xFFFFFFFF00000000ull);
            for (int list = 0; list < 2; ++list) {
                const bool zeroed = out.refIdx[list] == 0;
                const uint64_t upper = zeroed ? pairs[list] & keepUpper : pairs[list];
                const uint64_t lower = zeroed ? pairs[list] & keepLower : pairs[list];
                H2PackedMv* const row = &MvAt(p, list, x0, y0);
                std::memcpy(row, &upper, 8);
                std::memcpy(row + p.mvRow, &lower, 8);
                p.words[list][(q >> 1) * p.wordRow + (q & 1)] = words[list];
            }
            // Blocks 0-3 of the quadrant in raster order.
            const uint32_t pattern = shaped ? (qz & 3) | ((qz >> 2) & 0xC) : 0;
            const bool rows = ((pattern ^ (pattern >> 1)) & 0x5) == 0;
            const bool columns = ((pattern ^ (pattern >> 2)) & 0x3) == 0;
            out.merge[q] = rows && columns ? Merge{0x1, 1, 1}
                           : rows          ? Merge{0x5, 1, 0}
                           : columns       ? Merge{0x3, 0, 1}
                                           : Merge{0xF, 0, 0};
        }
        return out;
    }

    // MBAFF: a neighbour of the other kind as the current macroblock sees
    // it. Into a field macroblock a frame neighbour's refIdx doubles and its
    // vertical component halves toward zero; into a frame macroblock a field
    // neighbour's refIdx halves and its vertical component doubles (16 bits).
    static Neighbour ConvertKind(Neighbour n, bool currentField)
    {
        const int32_t y = H2MvY(n.mv);
        if (currentField) {
            n.refIdx = n.refIdx < 0 ? -1 : 2 * n.refIdx;
            n.mv = H2PackMv(H2MvX(n.mv), y / 2);
        } else {
            n.refIdx = n.refIdx < 0 ? -1 : n.refIdx >> 1;
            n.mv = H2PackMv(H2MvX(n.mv), y * 2);
        }
        return n;
    }

    // MBAFF: the current macroblock in its view k (0 frame, 1 top field, 2
    // bottom field) of the three views over one frame-organised store.
    struct MbaffPlace {
        const H2StructureView* views;
        int k;
        int32_t mbX;
        int32_t row;  // in view k
        int32_t tag;
        bool Field() const { return k != 0; }
        Neighbour Sample(int list, int px, int py, bool isA) const { return ReadMbaff(*this, list, px, py, isA); }
    };

    // A neighbour at sample offset (px, py) from the macroblock's top-left
    // sample: read in the current view; a word of the other kind is read
    // again in a view of that kind (the frame view for a field macroblock;
    // for a frame macroblock the top field for A, the bottom field for B, C
    // and D) and converted.
    static Neighbour ReadMbaff(const MbaffPlace& m, int list, int px, int py, bool isA)
    {
        auto read = [&](const H2StructureView& view, int32_t xs, int32_t ys) -> Neighbour {
            const ptrdiff_t w = view.mMotionWidth;
            const H2RefWord word = view.mRefWords[list][(ys >> 3) * 2 * w + (xs >> 3)];
            if (word < 0 || (word & 15) != m.tag)
                return {-1, 0, false};
            return {(word >> 6) - 1, view.mMvs[list][(ys >> 2) * 4 * w + (xs >> 2)], true, (word >> 5) & 1};
        };
        const int32_t xs = 16 * (m.mbX + 1) + px, ys = 16 * (m.row + 1) + py;
        Neighbour n = read(m.views[m.k], xs, ys);
        if (!n.available || n.field == int(m.Field()))
            return n;
        if (m.Field())
            n = read(m.views[0], xs, 2 * ys - 16);
        else
            n = read(m.views[isA ? 1 : 2], xs, ((ys - 16) >> 1) + 16);
        if (!n.available)
            return n;
        return ConvertKind(n, m.Field());
    }
};
