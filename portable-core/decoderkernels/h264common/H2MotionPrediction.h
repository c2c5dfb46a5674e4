#pragma once

#include "portable-core/decoderkernels/h264common/H2MotionWords.h"
#include "portable-core/decoderkernels/h264common/H2StructureView.h"

#include <cstddef>
#include <cstdint>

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

    // A macroblock's place in its view's maps: its top-left word and vector
    // per list, the map row pitches and the slice's tag.
    struct Place {
        H2RefWord* words[2];
        H2PackedMv* mvs[2];
        ptrdiff_t wordRow;  // 2W
        ptrdiff_t mvRow;    // 4W
        int32_t tag;        // mSliceTag & 15
    };

    // A neighbour as prediction sees it: refIdx (-1 when not available, intra
    // or not using the list) and vector ((0, 0) when not available).
    struct Neighbour {
        int32_t refIdx;
        H2PackedMv mv;
        bool available;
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
    // substitutions of D for C and of A for B and C.
    static void Neighbours(const Place& p, int list, int blkIdx, int w4, Neighbour& a, Neighbour& b, Neighbour& c)
    {
        const int x = BlockX(blkIdx), y = BlockY(blkIdx);
        a = Read(p, list, x - 1, y);
        b = Read(p, list, x, y - 1);
        // Positions inside the macroblock that are decoded later.
        const bool later = (blkIdx + w4) % 8 == 4 && blkIdx % 8 != 0;
        c = later ? Neighbour{-1, 0, false} : Read(p, list, x + w4, y - 1);
        if (!c.available)
            c = Read(p, list, x - 1, y - 1);
        if (!b.available && !c.available && a.available)
            b = c = a;
    }

    // The predictor of a partition for refIdx; widthCode and heightCode 0, 1,
    // 2 for 4, 8, 16 samples. directional: the 16x8 and 8x16 rules apply
    // (false in spatial direct).
    static H2PackedMv Predict(const Place& p, int list, int blkIdx, int widthCode, int heightCode, int32_t refIdx,
                              bool directional = true)
    {
        Neighbour a, b, c;
        Neighbours(p, list, blkIdx, 1 << widthCode, a, b, c);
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
        for (int y = 0; y < 1 << heightCode; ++y)
            for (int x = 0; x < 1 << widthCode; ++x)
                MvAt(p, list, x0 + x, y0 + y) = mv;
    }

    // The 16 vectors of the macroblock in both lists to 0.
    static void Clear(const Place& p)
    {
        for (int list = 0; list < 2; ++list)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    MvAt(p, list, x, y) = 0;
    }

    // P_Skip's list-0 vector (refIdx 0; the words are written by the parse).
    static H2PackedMv PSkip(const Place& p)
    {
        const H2RefWord wa = WordAt(p, 0, -1, 0), wb = WordAt(p, 0, 0, -1);
        if (wa < 0 || (wa & 15) != p.tag || wb < 0 || (wb & 15) != p.tag)
            return 0;
        if ((wa >> 6) == 1 && MvAt(p, 0, -1, 0) == 0)
            return 0;
        if ((wb >> 6) == 1 && MvAt(p, 0, 0, -1) == 0)
            return 0;
        return Predict(p, 0, 0, 2, 2, 0);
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
        const int32_t f = (2 << int(colStructure != 3)) >> fieldView;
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
};
