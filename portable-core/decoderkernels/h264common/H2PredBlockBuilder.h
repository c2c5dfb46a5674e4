#pragma once

#include "portable-core/decoderkernels/h264common/H2MotionPrediction.h"
#include "portable-core/decoderkernels/h264common/H2MotionWords.h"
#include "portable-core/decoderkernels/h264common/H2PredBlock.h"
#include "portable-core/decoderkernels/h264common/H2RefEntry.h"
#include "portable-core/decoderkernels/h264common/H2RefList.h"
#include "portable-core/decoderkernels/h264common/H2RefPicture.h"

#include <algorithm>
#include <array>
#include <cstdint>

// Where the prediction blocks of one macroblock are placed: its reference
// lists, the current view's geometry and the macroblock's position.
struct H2PredGeometry {
    const H2RefList* mRefLists;  // the two lists of the slice tables
    int32_t mStrideY;            // of the current view
    int32_t mFieldView;          // 1 in the field views
    int32_t mWidth;              // W, luma samples
    int32_t mHeight;             // H, luma rows of the plane the macroblock sees
    int32_t mMbX;
    int32_t mMbY;  // in its structure (MBAFF: as the frame or field macroblock sees it)
    // 1 top, 2 bottom when the current picture or MBAFF field macroblock is
    // a field; 0 otherwise.
    int32_t mCurrentParity;
    bool mMbaffField;  // an MBAFF field macroblock: refIdx selects a field
};

// The first stage of inter prediction: every prediction block of a
// macroblock, list 0 first, becomes records for the interpolation functions
// (reference lookup, field rows, chroma offset, vertical codes and
// horizontal clamps), with the piece mask that the combination reads. One
// builder serves one macroblock: its geometry and lists do not change.
template <class Config>
class H2PredBlockBuilder {
public:
    using Motion = H2MotionPrediction<Config>;

    static constexpr int kRecords = 32;
    // The luma and chroma vertical codes of a block without clamping.
    static constexpr int32_t kLumaFree = 39;
    static constexpr int32_t kChromaFree = 19;
    // A placeholder's chroma word, before its height code.
    static constexpr uint32_t kPlaceholderWord = 0xf0040;

    H2PredBlock mRecords[kRecords];
    int mLumaCursor = 0;
    int mChromaCursor = 0;
    int mLumaEnd0 = -1;    // end of list 0's luma records (-1 until list 1 begins)
    int mChromaEnd0 = -1;  // and of its chroma records
    // Bit m + 12 x list: a block of the list covers 8x4 piece m.
    uint32_t mPieceMask = 0;
    bool mMixedChroma = false;
    bool mDropped = false;  // a block had a reference index but no usable reference

    // A partition (or a merged direct block) of list, starting at blkIdx;
    // refWord is its quadrant's word, mv its stored vector.
    [[gnu::always_inline]] void H2BuildPredBlocks(const H2PredGeometry& g, int list, int blkIdx, int widthCode,
                                                  int heightCode, H2RefWord refWord, H2PackedMv mv)
    {
        BeginList(list);
        const int32_t refIdx = (refWord >> 6) - 1;
        if (refIdx < 0)
            return;
        // The blocks of a macroblock mostly share their reference: the
        // lookup is kept per list.
        RefPlace& ref = mRef[list];
        if (ref.refIdx != refIdx)
            ref = Resolve(g, list, refIdx);
        if (ref.pic == nullptr) {
            mDropped = true;
            return;
        }
        const H2RefPicture* const pic = ref.pic;
        const int32_t fieldRow = ref.fieldRow, dy = ref.dy;

        const auto [bx, by, mvx, mvy, x, r, rl, xc, h, wPart, height, width, xFrac, lT, widthC, wC, xFracC, yFracC,
                    lTc] = Place(g, blkIdx, widthCode, heightCode, mv, dy);

        // Most blocks lie inside the plane with their filter margins: free
        // vertical codes, no clamps, the second row group 8 rows down.
        if (r >= 4 && r + 21 < height && x >= lT && x + wPart + lT < width && xc + wC + lTc < widthC) {
            const ptrdiff_t strideY = g.mStrideY;
            const uint8_t* row = pic->mRefPlaneY + fieldRow + ptrdiff_t(r) * strideY + (x - lT);
            const uint32_t lumaWord = uint32_t(mvx & 7) | (uint32_t(mvy & 7) << 3) | (wPart >= 8 ? 0x40u : 0u) |
                                      (h >= 8 ? 0x100u : 0u) | (uint32_t(kLumaFree) << 16);
            H2PredBlock* luma = mRecords + mLumaCursor;
            luma[0].mLumaSrc = row;
            luma[0].mLumaWord = lumaWord;
            int n = 1;
            if (widthCode == 2) {
                luma[1].mLumaSrc = row + 8;
                luma[1].mLumaWord = lumaWord;
                n = 2;
            }
            if (heightCode == 2) {
                for (int c = 0; c < n; ++c) {
                    luma[n + c].mLumaSrc = luma[c].mLumaSrc + 8 * strideY;
                    luma[n + c].mLumaWord = lumaWord;
                }
                n *= 2;
            }
            mLumaCursor += n;
            const ptrdiff_t chromaOffset = (fieldRow >> 1) + ptrdiff_t(rl >> 1) * (strideY >> 1) + xc;
            H2PredBlock& record = mRecords[mChromaCursor++];
            record.mCbSrc = pic->mRefPlaneCb + chromaOffset;
            record.mCrSrc = pic->mRefPlaneCr + chromaOffset;
            record.mChromaWord = uint32_t(xFracC) | (uint32_t(yFracC) << 3) | (uint32_t(widthCode) << 6) |
                                 (uint32_t(heightCode) << 8) | (uint32_t(kChromaFree) << 16);
            mPieceMask |= uint32_t(kPieces[heightCode][widthCode][blkIdx]) << (12 * list);
            return;
        }

        AddEdgeBlock(g, list, blkIdx, widthCode, heightCode, mv, ref);
    }

    // A block's place in its reference: luma column and rows (rl with the
    // chroma's field offset), sizes, fractions and the filter margins.
    struct BlockPlace {
        int bx, by;
        int32_t mvx, mvy, x, r, rl, xc, h, wPart, height, width, xFrac, lT, widthC, wC, xFracC, yFracC, lTc;
    };

    [[gnu::always_inline]] static BlockPlace Place(const H2PredGeometry& g, int blkIdx, int widthCode, int heightCode,
                                                   H2PackedMv mv, int32_t dy)
    {
        BlockPlace p;
        p.bx = Motion::BlockX(blkIdx);
        p.by = Motion::BlockY(blkIdx);
        p.mvx = H2MvX(mv);
        p.mvy = H2MvY(mv);
        p.x = 16 * g.mMbX + 4 * p.bx + (p.mvx >> 2);
        p.r = 16 * g.mMbY + 4 * p.by + (p.mvy >> 2);
        p.rl = 16 * g.mMbY + 4 * p.by + ((p.mvy + dy) >> 2);
        p.xc = p.x >> 1;
        p.h = 4 << heightCode;
        p.wPart = 4 << widthCode;
        p.height = g.mHeight;
        p.width = g.mWidth;
        p.xFrac = p.mvx & 3;
        p.lT = p.xFrac != 0 ? 2 : 0;
        p.widthC = p.width / 2;
        p.wC = 2 << widthCode;
        p.xFracC = p.mvx & 7;
        p.yFracC = (p.mvy + dy) & 7;
        p.lTc = p.xFracC != 0 ? 1 : 0;
        return p;
    }

    // The reference of refIdx (0 or more) in list: its picture (null when
    // the index has no usable picture), the field's first row and the
    // chroma row offset between fields of opposite parity.
    struct RefPlace {
        int32_t refIdx = -1;
        const H2RefPicture* pic = nullptr;
        int32_t fieldRow = 0;
        int32_t dy = 0;
    };
    RefPlace mRef[2];

    static RefPlace Resolve(const H2PredGeometry& g, int list, int32_t refIdx)
    {
        RefPlace out;
        out.refIdx = refIdx;
        const int32_t index = g.mMbaffField ? refIdx >> 1 : refIdx;
        const H2RefList& refs = g.mRefLists[list];
        if (refs.mRefEntries == nullptr || index >= refs.mRefCount)
            return out;
        const H2RefEntry& entry = refs.mRefEntries[index];
        const H2RefPicture* pic = entry.mRefPicture;
        if (pic == nullptr || pic->mRefPlaneY == nullptr || pic->mRefPlaneCb == nullptr || pic->mRefPlaneCr == nullptr)
            return out;
        int32_t refField;  // 1 top, 2 bottom, 0 frame
        if (g.mMbaffField)
            refField = (refIdx & 1) ? 3 - g.mCurrentParity : g.mCurrentParity;
        else
            refField = entry.mRefParity == 1 || entry.mRefParity == 2 ? entry.mRefParity : 0;
        const int32_t fy = g.mStrideY >> g.mFieldView;
        out.pic = pic;
        out.fieldRow = refField == 2 ? fy : 0;
        out.dy = refField == 2 && g.mCurrentParity == 1 ? -2 : refField == 1 && g.mCurrentParity == 2 ? 2 : 0;
        return out;
    }

    // A block near or across the plane's edges: vertical codes and
    // horizontal clamps.
    [[gnu::noinline]] void AddEdgeBlock(const H2PredGeometry& g, int list, int blkIdx, int widthCode, int heightCode,
                                        H2PackedMv mv, const RefPlace& ref)
    {
        const H2RefPicture* const pic = ref.pic;
        const int32_t fieldRow = ref.fieldRow, dy = ref.dy;
        const auto [bx, by, mvx, mvy, x, r, rl, xc, h, wPart, height, width, xFrac, lT, widthC, wC, xFracC, yFracC,
                    lTc] = Place(g, blkIdx, widthCode, heightCode, mv, dy);

        int32_t lumaCode = kLumaFree, lumaRow = r, chromaCode = kChromaFree, chromaRow = rl >> 1;
        if (r >= 4) {
            if (r + 21 >= height) {
                if (r + h + 2 >= height) {
                    const int32_t rc = std::min(r, height + 1);
                    lumaCode = rc - height - 15;
                    lumaRow = std::min(rc, height - 1);
                }
                if (rl + h + 2 >= height) {
                    const int32_t rc = std::min(rl, height + 1);
                    chromaCode = -8 - ((height - 1 - rc) >> 1);
                    chromaRow = std::min(rc, height - 1) >> 1;
                }
            }
        } else {
            if (r < 2) {
                const int32_t rc = std::max(r, -19);
                lumaCode = rc + 32;
                lumaRow = std::max(rc, 0);
            }
            if (rl < 2) {
                const int32_t rc = std::max(rl, -19);
                chromaCode = (rc >> 1) + 16;
                chromaRow = std::max(rc, 0) >> 1;
            }
        }

        // A plane lower than 22 rows: a block starting near the top may reach
        // below the last row too, so the bottom test applies as well; a
        // 16-row block then decides its second group on its own.
        const bool tiny = height < 22 && r <= 3;
        if (tiny && chromaCode >= 16 && rl + h + 2 >= height) {
            const int32_t rc = std::min(rl, height + 1);
            chromaCode = -8 - ((height - 1 - rc) >> 1);
            chromaRow = std::min(rc, height - 1) >> 1;
        }

        // Luma: row groups of up to 8 rows, columns of up to 8 samples.
        const uint8_t* lumaBase = pic->mRefPlaneY + fieldRow + ptrdiff_t(lumaRow) * g.mStrideY;
        const int32_t w = wPart >= 8 ? 8 : 4;
        const int groups = h == 16 ? 2 : 1, columns = wPart == 16 ? 2 : 1;
        for (int group = 0; group < groups; ++group) {
            // The second group's code keeps the meaning for its own first row;
            // a free code stays the canonical one.
            int32_t code = group == 0 || lumaCode >= 34 ? lumaCode : lumaCode + 8;
            const uint8_t* row = lumaBase + ptrdiff_t(group == 0 ? 0 : GroupStep(lumaCode)) * g.mStrideY;
            if (tiny && group == 1) {
                int32_t start;
                TinyGroupCode(r + 8, height, code, start);
                row = pic->mRefPlaneY + fieldRow + ptrdiff_t(start) * g.mStrideY;
            }
            for (int c = 0; c < columns; ++c) {
                const int32_t col = x + 8 * c - lT;
                uint32_t clamp = 0;
                int32_t start = col;
                if (col < 0) {
                    start = std::max(col, xFrac == 0 ? -7 : -12);
                    clamp = 0x400 | (uint32_t(-start) << 12);
                } else if (col + w + 2 * lT >= width) {
                    start = col < width ? col : width - 1;
                    clamp = 0xC00 | (uint32_t(width - 1 - start) << 12);
                }
                H2PredBlock& record = mRecords[mLumaCursor++];
                record.mLumaSrc = row + start;
                record.mLumaWord = uint32_t(mvx & 7) | (uint32_t(mvy & 7) << 3) | (w == 8 ? 0x40u : 0u) |
                                   (h >= 8 ? 0x100u : 0u) | clamp | (uint32_t(code) << 16);
                // The pieces of the 8x8 block under the record.
                const int qx = (bx + 2 * c) >> 1, qy = (by + 2 * group) >> 1;
                const int b = qx + 2 * qy;
                const uint32_t pieces = h >= 8 ? 3u << (2 * b) : 1u << (2 * b + (by & 1));
                mPieceMask |= pieces << (12 * list);
            }
        }

        // Chroma: one record of the partition's width and height codes.
        const int32_t chromaStride = g.mStrideY >> 1;
        uint32_t clamp = 0;
        int32_t start = xc;
        if (xc < 0) {
            start = std::max(xc, -7 - lTc);
            clamp = 0x400 | (uint32_t(-start) << 12);
        } else if (xc + wC + lTc >= widthC) {
            start = xc < widthC ? xc : widthC - 1;
            clamp = 0xC00 | (uint32_t(widthC - 1 - start) << 12);
        }
        const ptrdiff_t chromaOffset = (fieldRow >> 1) + ptrdiff_t(chromaRow) * chromaStride + start;
        H2PredBlock& record = mRecords[mChromaCursor++];
        record.mCbSrc = pic->mRefPlaneCb + chromaOffset;
        record.mCrSrc = pic->mRefPlaneCr + chromaOffset;
        record.mChromaWord = uint32_t(xFracC) | (uint32_t(yFracC) << 3) | (uint32_t(widthCode) << 6) |
                             (uint32_t(heightCode) << 8) | clamp | (uint32_t(chromaCode) << 16);
        const uint32_t chromaPieces = heightCode == 2 ? 0xF00u : by < 2 ? 0x500u : 0xA00u;
        mPieceMask |= chromaPieces << (12 * list);
    }

    // A 4-wide chroma block without samples, so that the partner quadrant's
    // chroma still joins into 8-wide rows.
    void AddPlaceholder(int list, int heightCode)
    {
        BeginList(list);
        H2PredBlock& record = mRecords[mChromaCursor++];
        record.mCbSrc = nullptr;
        record.mCrSrc = nullptr;
        record.mChromaWord = (uint32_t(heightCode) << 8) | kPlaceholderWord;
        mMixedChroma = true;
    }

    // After the last block: the list-0 ends, and the raster order of an 8x16
    // macroblock's luma records. unionMask: both lists' start masks.
    void Finish(uint32_t unionMask)
    {
        if (mLumaEnd0 < 0) {
            mLumaEnd0 = mLumaCursor;
            mChromaEnd0 = mChromaCursor;
        }
        const uint32_t folded = (unionMask | (unionMask << 16)) & 0xFFFF0000u;
        if (folded != 0x88000000u)  // exactly blocks 0 and 4
            return;
        const int begin[2] = {0, mLumaEnd0}, end[2] = {mLumaEnd0, mLumaCursor};
        for (int list = 0; list < 2; ++list)
            if (end[list] - begin[list] == 4) {
                H2PredBlock& a = mRecords[begin[list] + 1];
                H2PredBlock& b = mRecords[begin[list] + 2];
                std::swap(a.mLumaSrc, b.mLumaSrc);
                std::swap(a.mLumaWord, b.mLumaWord);
            }
    }

    // The placeholder mask of a macroblock's partition-start mask: for each
    // list and pair of horizontal quadrants, the first block of the quadrant
    // without a start when exactly one of the two has one. pairMask:
    // 0x80808080 for B_8x8 and direct macroblocks, 0x80008000 for 8x16, 0
    // for 16x16 and 16x8.
    static uint32_t PlaceholderMask(uint32_t mvBlockStarts, uint32_t pairMask)
    {
        const uint32_t d = (mvBlockStarts ^ (mvBlockStarts << 4)) & pairMask;
        return ~mvBlockStarts & (d | d >> 4);
    }

    // Rows between the clamped start rows of a 16-row block's two groups.
    static int32_t GroupStep(int32_t code)
    {
        if (code < 0)
            return code >= -16 ? 0 : code >= -23 ? -16 - code : 8;
        return code <= 24 ? 0 : code <= 31 ? code - 24 : 8;
    }

private:
    // The luma and chroma piece masks of a block by height code, width code
    // and start block, as the record loop below builds them.
    static constexpr auto kPieces = [] {
        std::array<std::array<std::array<uint16_t, 16>, 3>, 3> t{};
        for (int hcode = 0; hcode < 3; ++hcode)
            for (int wcode = 0; wcode < 3; ++wcode)
                for (int blk = 0; blk < 16; ++blk) {
                    const int bx = Motion::BlockX(blk), by = Motion::BlockY(blk);
                    const int groups = hcode == 2 ? 2 : 1, columns = wcode == 2 ? 2 : 1;
                    uint32_t mask = hcode == 2 ? 0xF00u : by < 2 ? 0x500u : 0xA00u;
                    for (int group = 0; group < groups; ++group)
                        for (int c = 0; c < columns; ++c) {
                            const int b = ((bx + 2 * c) >> 1) + 2 * ((by + 2 * group) >> 1);
                            mask |= hcode != 0 ? 3u << (2 * b) : 1u << (2 * b + (by & 1));
                        }
                    t[hcode][wcode][blk] = uint16_t(mask);
                }
        return t;
    }();

    // The code and start row of an 8-row group at row r2 of a plane lower
    // than 22 rows, tested against both edges.
    static void TinyGroupCode(int32_t r2, int32_t height, int32_t& code, int32_t& start)
    {
        if (r2 < 2) {
            const int32_t rc = std::max(r2, -19);
            code = rc + 32;
            start = std::max(rc, 0);
        } else if (r2 + 8 + 2 >= height) {
            const int32_t rc = std::min(r2, height + 1);
            code = rc - height - 15;
            start = std::min(rc, height - 1);
        } else {
            code = kLumaFree;
            start = r2;
        }
    }

    void BeginList(int list)
    {
        if (list == 1 && mLumaEnd0 < 0) {
            mLumaEnd0 = mLumaCursor;
            mChromaEnd0 = mChromaCursor;
        }
    }
};
