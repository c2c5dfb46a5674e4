#pragma once

#include "portable-core/decoderkernels/h264common/H2BackPicture.h"
#include "portable-core/decoderkernels/h264common/H2DeblockMbInfo.h"
#include "portable-core/decoderkernels/h264common/H2DeblockTables.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The deblocking walk over one picture structure: macroblocks in raster
// order, all decisions of a macroblock (32 boundary strengths, nine alpha,
// beta and indexA sets) made before its samples are filtered by `Filter`,
// luma vertical then horizontal edges, then chroma. Limits: no
// transform_size_8x8_flag input (inner edges 4 and 12 are filtered also in
// 8x8 transform blocks) and no MBAFF pairs. Before any table lookup QPY is
// clamped to 51, the chroma offset fields to 24 and the slice count to 256,
// so damaged records cannot index past the tables.
template <class Filter>
class H2DeblockPictureWalk {
public:
    static void Run(H2BackPicture* picture)
    {
        if (picture->filterSkipLevel > 3)
            return;
        const int skip = std::max(0, picture->filterSkipLevel);
        const H2DeblockTables& tables = *picture->filterTables;
        const uint32_t flags = picture->pictureFlags;
        const int fieldPicture = int((flags >> 5) & 1);
        const H2BackPlaneSet& planes = picture->frameBuffers->planeSets[fieldPicture + int((flags >> 6) & 1)];
        const int sliceCount = std::clamp(picture->sliceCount, 0, 256);
        uint8_t chromaOffsets[256][2];
        for (int s = 0; s < sliceCount; ++s) {
            const uint16_t bits = picture->sliceInfo[s].sliceBits;
            chromaOffsets[s][0] = uint8_t(std::min((bits >> 3) & 31, 24));
            chromaOffsets[s][1] = uint8_t(std::min((bits >> 8) & 31, 24));
        }
        const int width = picture->widthInMbs;
        if (picture->mbCount <= 0 || width <= 0)
            return;
        const int rowStride = (width + 3) & ~1;
        const H2DeblockMbInfo* info = picture->mbInfo;

        Thresholds byAverage[256];
        int thresholdOffsets = -1;  // the filterOffsets byAverage holds
        const H2DeblockMbInfo* previous = nullptr;  // the macroblock walked before, the left one unless leftOff
        bool leftOff = true, topOff = true;
        int mbX = 0, mbY = 0;
        const H2DeblockMbInfo* row = info + rowStride + 1;  // the records of macroblock row mbY
        for (int addr = 0; addr < picture->mbCount; ++addr, ++mbX) {
            if (mbX == width) {
                mbX = 0;
                ++mbY;
                row += rowStride;
            }
            if (mbX == 0)
                leftOff = true;
            const H2DeblockMbInfo& current = row[mbX];
            if (current.sliceIndex >= sliceCount)
                continue;  // passed over: the marks stay as they are
            const H2DeblockSliceInfo& slice = picture->sliceInfo[current.sliceIndex];
            if (slice.filterIdc != 1) {
                const bool leftOn = !leftOff && previous != nullptr &&
                                    !(slice.filterIdc == 2 && previous->sliceIndex != current.sliceIndex);
                const H2DeblockMbInfo* top = !topOff && mbY > 0 ? &row[mbX - rowStride] : nullptr;
                const bool topOn = top != nullptr && !(slice.filterIdc == 2 && top->sliceIndex != current.sliceIndex);
                const int type = slice.sliceBits & 7;
                bool mixedMotion = false;
                if constexpr (Filter::kMacroblockMotion) {
                    // The common skipped macroblock, straight from the records:
                    // inter, nothing coded on its side of any edge, inter
                    // neighbours of the same field parity and one motion
                    // throughout give bS 0 everywhere (as Decide would find).
                    auto plainNeighbour = [&](const H2DeblockMbInfo& n, uint16_t edgeBlocks) {
                        return (n.qpFlags & 0x80) == 0 && (n.codedMask & edgeBlocks) == 0 &&
                               (fieldPicture != 0 || ((n.qpFlags ^ current.qpFlags) & 0x40) == 0);
                    };
                    // 0xA0A0: the left neighbour's blocks of column 3; 0xCC00:
                    // the upper neighbour's of row 3.
                    if (skip == 0 && current.codedMask == 0 && (current.qpFlags & 0x80) == 0 && type != 3 &&
                        type != 4 && (!leftOn || plainNeighbour(*previous, 0xA0A0)) &&
                        (!topOn || plainNeighbour(*top, 0xCC00))) {
                        if (Filter::MotionAllZero(planes, picture->refPicCountL0, mbX, mbY)) {
                            picture->bsCounts[0] += 32;
                            previous = &current;
                            leftOff = topOff = false;
                            continue;
                        }
                        mixedMotion = true;
                    }
                }
                Macroblock mb;
                mb.mbX = mbX;
                mb.mbY = mbY;
                mb.self = Describe(current, fieldPicture);
                mb.self.intra = mb.self.intra || type == 3 || type == 4;
                if (previous != nullptr)
                    mb.left = Describe(*previous, fieldPicture);
                mb.leftOn = leftOn;
                if (top != nullptr)
                    mb.top = Describe(*top, fieldPicture);
                mb.topOn = topOn;
                if (slice.filterOffsets != thresholdOffsets) {
                    FillThresholds(tables, slice.filterOffsets, byAverage);
                    thresholdOffsets = slice.filterOffsets;
                }
                if (Decide(picture, planes, tables, byAverage, chromaOffsets[current.sliceIndex], skip, mb, mixedMotion))
                    FilterSamples(planes, mb, skip);
            }
            previous = &current;
            leftOff = topOff = false;
        }
    }

private:
    struct Neighbour {
        int qp = 0;
        bool field = false;
        bool intra = false;
        uint16_t codedMask = 0;
        int sliceIndex = -1;
    };
    struct Thresholds {
        int alpha, beta, indexA;
        uint8_t tc0[8];  // by bS: tc0Table[bS - 1][indexA] for 1 to 3, else 0 (8 for one vector load)
    };
    struct Macroblock {
        int mbX, mbY;
        Neighbour self, left, top;
        bool leftOn, topOn;
        uint8_t bsV[4][4];  // [edge x][segment y]
        uint8_t bsH[4][4];  // [edge y][segment x]
        Thresholds limits[3][3];  // [plane][class: inner, upper, left]
    };

    static Neighbour Describe(const H2DeblockMbInfo& info, int fieldPicture)
    {
        Neighbour n;
        n.qp = std::min(info.qpFlags & 63, 51);
        n.field = ((info.qpFlags >> 6) & 1) != 0 || fieldPicture != 0;
        n.intra = (info.qpFlags & 0x80) != 0;
        n.codedMask = info.codedMask;
        n.sliceIndex = info.sliceIndex;
        return n;
    }

    static int BlockIndex(int x, int y) { return 8 * (y >> 1) + 4 * (x >> 1) + 2 * (y & 1) + (x & 1); }

    // A codedMask (bit BlockIndex(x, y)) in raster order (bit 4 y + x): each
    // byte holds two rows of 8x8 blocks, bits 4 (x >> 1) + 2 (y & 1) + (x & 1).
    static uint32_t RasterMask(uint16_t mask)
    {
        static constexpr auto kRows = [] {
            struct Table {
                uint8_t of[256];
            } table{};
            for (int bits = 0; bits < 256; ++bits)
                for (int x = 0; x < 4; ++x)
                    for (int y = 0; y < 2; ++y)
                        if ((bits >> (4 * (x >> 1) + 2 * y + (x & 1))) & 1)
                            table.of[bits] = uint8_t(table.of[bits] | 1 << (4 * y + x));
            return table;
        }();
        return uint32_t(kRows.of[mask & 0xFF]) | uint32_t(kRows.of[mask >> 8]) << 8;
    }

    // The same in column order (bit 4 x + y): a byte's blocks lie in rows
    // 0 and 1 (low byte) or 2 and 3 (high byte).
    static uint32_t ColumnMask(uint16_t mask)
    {
        static constexpr auto kColumns = [] {
            struct Table {
                uint16_t of[256];
            } table{};
            for (int bits = 0; bits < 256; ++bits)
                for (int x = 0; x < 4; ++x)
                    for (int y = 0; y < 2; ++y)
                        if ((bits >> (4 * (x >> 1) + 2 * y + (x & 1))) & 1)
                            table.of[bits] = uint16_t(table.of[bits] | 1 << (4 * x + y));
            return table;
        }();
        return uint32_t(kColumns.of[mask & 0xFF]) | uint32_t(kColumns.of[mask >> 8]) << 2;
    }

    // Eight bits to eight bytes of 0 or 1 (bit s to byte s).
    static uint64_t Spread8(uint32_t bits)
    {
        static constexpr auto kBytes = [] {
            struct Table {
                uint64_t of[256];
            } table{};
            for (uint32_t n = 0; n < 256; ++n)
                for (int k = 0; k < 8; ++k)
                    table.of[n] |= uint64_t((n >> k) & 1) << (8 * k);
            return table;
        }();
        return kBytes.of[bits & 0xFF];
    }

    // Four bits to four bytes of 0 or 1 (bit s to byte s).
    static uint32_t Spread(uint32_t nibble)
    {
        static constexpr auto kBytes = [] {
            struct Table {
                uint32_t of[16];
            } table{};
            for (uint32_t n = 0; n < 16; ++n)
                table.of[n] = (n & 1) | (n & 2) << 7 | (n & 4) << 14 | (n & 8) << 21;
            return table;
        }();
        return kBytes.of[nibble & 15];
    }

    // The picture identity behind a reference-index cell, or -1 for none.
    static int32_t Identity(int16_t cell, const uint32_t* ids, int32_t count)
    {
        if (cell < 64 || (cell >> 6) > count)
            return -1;
        return int32_t(ids[(cell >> 6) - 1] & 0x3FFFFFFFu);
    }

    static int Difference(uint32_t a, uint32_t b, int fieldShift)
    {
        const int dv = std::abs(int(int16_t(a & 0xFFFF)) - int(int16_t(b & 0xFFFF)));
        const int dh = std::abs(int(int16_t(a >> 16)) - int(int16_t(b >> 16)));
        return (dv << fieldShift) | dh;
    }

    // The picture identities of both lists for the 8x8 cells a macroblock's
    // edges touch: its own four, the two to the left and the two above
    // ([list][cell row + 1][cell column + 1]; the corner is unused).
    struct Identities {
        int32_t of[2][3][3];
    };

    [[gnu::always_inline]] static void FindIdentities(const H2BackPicture* picture, const H2BackPlaneSet& planes, int mbX, int mbY,
                               Identities& ids)
    {
        const ptrdiff_t g = planes.refIdxGridStride;
        const int16_t* grids[2] = {planes.refIdxGridL0, planes.refIdxGridL1};
        const uint32_t* lists[2] = {picture->refPicIdsL0, picture->refPicIdsL1};
        const int32_t counts[2] = {picture->refPicCountL0, picture->refPicCountL1};
        #pragma GCC unroll 8
        for (int list = 0; list < 2; ++list) {
            // Cell row -1 starts two grid rows above the macroblock's first.
            const int16_t* row0 = grids[list] + (4 * ptrdiff_t(mbY) + 4) * g + 2 * mbX + 2;
            const int16_t* above = row0 - 2 * g;
            const int16_t* row1 = row0 + 2 * g;
            int32_t (&of)[3][3] = ids.of[list];
            const uint32_t* l = lists[list];
            const int32_t n = counts[list];
            of[0][1] = Identity(above[0], l, n);
            of[0][2] = Identity(above[1], l, n);
            of[1][0] = Identity(row0[-1], l, n);
            of[1][1] = Identity(row0[0], l, n);
            of[1][2] = Identity(row0[1], l, n);
            of[2][0] = Identity(row1[-1], l, n);
            of[2][1] = Identity(row1[0], l, n);
            of[2][2] = Identity(row1[1], l, n);
        }
    }

    // Rule 6: reference pictures and motion of 4x4 blocks p and q (global
    // 4x4 coordinates) across an edge at position `position` of macroblock
    // (mbX, mbY), whose cells' identities are `ids`.
    static int MotionStrength(const H2BackPlaneSet& planes, const Identities& ids, int mbX, int mbY, int px, int py,
                              int qx, int qy, int position, int fieldShift)
    {
        const int32_t g = planes.refIdxGridStride;
        auto refCell = [&](const int16_t* grid, int x, int y) { return grid[(2 * (y >> 1) + 4) * g + (x >> 1) + 2]; };
        auto motion = [&](const uint32_t* grid, int x, int y) { return grid[(y + 4) * (4 * g) + x + 4]; };
        bool straight = true, crossed = false, qUses0, qUses1;
        if ((position & 1) == 0) {
            auto id = [&](int list, int x, int y) -> int32_t {
                return ids.of[list][(y >> 1) - 2 * mbY + 1][(x >> 1) - 2 * mbX + 1];
            };
            const int32_t pp0 = id(0, px, py), pp1 = id(1, px, py);
            const int32_t qq0 = id(0, qx, qy), qq1 = id(1, qx, qy);
            straight = pp0 == qq0 && pp1 == qq1;
            crossed = pp0 == qq1 && pp1 == qq0;
            if (!straight && !crossed)
                return 1;
            qUses0 = qq0 >= 0;
            qUses1 = qq1 >= 0;
        } else {
            qUses0 = refCell(planes.refIdxGridL0, qx, qy) >= 64;
            qUses1 = refCell(planes.refIdxGridL1, qx, qy) >= 64;
        }
        const uint32_t mp0 = motion(planes.motionGridL0, px, py), mp1 = motion(planes.motionGridL1, px, py);
        const uint32_t mq0 = motion(planes.motionGridL0, qx, qy), mq1 = motion(planes.motionGridL1, qx, qy);
        if (straight) {
            int d = 0;
            if (qUses0)
                d |= Difference(mq0, mp0, fieldShift);
            if (qUses1)
                d |= Difference(mq1, mp1, fieldShift);
            if (d <= 3)
                return 0;
            if (!crossed)
                return 1;
        }
        int d = 0;
        if (qUses0)
            d |= Difference(mq0, mp1, fieldShift);
        if (qUses1)
            d |= Difference(mq1, mp0, fieldShift);
        return d > 3 ? 1 : 0;
    }

    // The thresholds of every average QP (the luma QPs' or the chroma QPs')
    // under a slice's alpha and beta offsets.
    static void FillThresholds(const H2DeblockTables& tables, uint8_t filterOffsets, Thresholds (&byAverage)[256])
    {
        const int alphaOffset = 2 * (filterOffsets >> 4) - 12, betaOffset = 2 * (filterOffsets & 15) - 12;
        for (int average = 0; average < 256; ++average) {
            const int indexA = std::clamp(average + alphaOffset, 0, 51);
            const int indexB = std::clamp(average + betaOffset, 0, 51);
            byAverage[average] = {tables.alphaTable[indexA],
                                  tables.betaTable[indexB],
                                  indexA,
                                  {0, tables.tc0Table[0][indexA], tables.tc0Table[1][indexA], tables.tc0Table[2][indexA], 0, 0, 0, 0}};
        }
    }

    // Returns false where every bS of the macroblock is 0 (its bS and
    // thresholds are then left unset: nothing is filtered). mixedMotion: the
    // walk found already that MotionAllZero does not hold.
    [[gnu::always_inline]] static bool Decide(H2BackPicture* picture, const H2BackPlaneSet& planes, const H2DeblockTables& tables,
                               const Thresholds (&byAverage)[256], const uint8_t* chromaOffset, int skip, Macroblock& mb,
                               bool mixedMotion)
    {
        const int fieldShift = mb.self.field ? 1 : 0;
        uint64_t tally = 0;  // the macroblock's 32 segments per bS, 12 bits each
        if (mb.self.intra) {
            // Every segment by rule 2 (or 1 on an edge that is off).
            const uint8_t left = mb.leftOn ? 4 : 0;
            const uint8_t top = !mb.topOn ? 0 : mb.self.field || mb.top.field ? 3 : 4;
            #pragma GCC unroll 8
            for (int k = 0; k < 4; ++k) {
                mb.bsV[0][k] = left;
                mb.bsH[0][k] = top;
            }
            std::memset(mb.bsV[1], 3, 12);
            std::memset(mb.bsH[1], 3, 12);
            tally = uint64_t(4) * ((uint64_t(1) << (12 * left)) + (uint64_t(1) << (12 * top))) + (uint64_t(24) << 36);
        } else {
            // Rule 3 for all segments at once: the coded bits of q or p per
            // segment, segment s of edge e at bit 4 e + s: horizontal edges
            // from the blocks in raster order (bit 4 y + x), vertical ones from
            // the blocks in column order (bit 4 x + y).
            const uint32_t rows = RasterMask(mb.self.codedMask), columns = ColumnMask(mb.self.codedMask);
            const uint32_t codedV =
                columns | ((columns << 4) & 0xFFF0u) | (mb.leftOn ? ColumnMask(mb.left.codedMask) >> 12 : 0u);
            const uint32_t codedH =
                rows | ((rows << 4) & 0xFFF0u) | (mb.topOn ? RasterMask(mb.top.codedMask) >> 12 : 0u);
            // Coded segments 2, else 0 until rule 6 (none with a skip level):
            // the inner edges of both directions at once, then edge 0.
            uint32_t motionV = skip == 0 ? ~codedV & 0xFFF0u : 0u;  // segments left to rule 6, bit 4 e + s
            uint32_t motionH = skip == 0 ? ~codedH & 0xFFF0u : 0u;
            uint64_t wordsV[2] = {2 * Spread8(codedV & 0xFF), 2 * Spread8((codedV >> 8) & 0xFF)};
            uint64_t wordsH[2] = {2 * Spread8(codedH & 0xFF), 2 * Spread8((codedH >> 8) & 0xFF)};
            auto edge0 = [&](bool vertical, uint64_t& word, uint32_t& motion, uint32_t coded) {
                const Neighbour& other = vertical ? mb.left : mb.top;
                uint32_t bytes;
                if (!(vertical ? mb.leftOn : mb.topOn)) {
                    bytes = 0;
                } else if (other.intra) {
                    bytes = !vertical && (mb.self.field || other.field) ? 0x03030303u : 0x04040404u;
                } else {
                    // Across a mixed edge the segments not coded are 1.
                    const bool mixed = mb.self.field != other.field;
                    bytes = 2 * Spread(coded & 15) + (mixed ? Spread(~coded & 15) : 0u);
                    if (!mixed && skip == 0)
                        motion |= ~coded & 15;
                }
                word = (word & ~uint64_t(0xFFFFFFFFu)) | bytes;
            };
            edge0(true, wordsV[0], motionV, codedV);
            edge0(false, wordsH[0], motionH, codedH);
            std::memcpy(mb.bsV, wordsV, 16);
            std::memcpy(mb.bsH, wordsH, 16);
            bool motionZero = (motionV | motionH) == 0;
            if constexpr (Filter::kMacroblockMotion) {
                // Segments left to rule 6 hold 0 already.
                motionZero = motionZero ||
                             (!mixedMotion && Filter::MotionAllZero(planes, picture->refPicCountL0, mb.mbX, mb.mbY));
            }
            if (!motionZero) {
                Identities ids;
                FindIdentities(picture, planes, mb.mbX, mb.mbY, ids);
                if constexpr (Filter::kMacroblockMotion) {
                    Filter::MacroblockMotion(planes, ids.of, mb.mbX, mb.mbY, fieldShift, motionV, motionH, mb.bsV,
                                             mb.bsH);
                } else {
                    #pragma GCC unroll 8
                    for (int e = 0; e < 4; ++e) {
                        MotionStrengths(planes, ids, mb, true, e, fieldShift, (motionV >> (4 * e)) & 15, mb.bsV[e]);
                        MotionStrengths(planes, ids, mb, false, e, fieldShift, (motionH >> (4 * e)) & 15, mb.bsH[e]);
                    }
                }
            }
        }
        uint64_t words[4];  // edge 0 in the low half of the first word of each set
        std::memcpy(words, mb.bsV, 16);
        std::memcpy(words + 2, mb.bsH, 16);
        if (!mb.self.intra) {
            if ((words[0] | words[1] | words[2] | words[3]) == 0) {
                picture->bsCounts[0] += 32;  // nothing to filter, no thresholds needed
                return false;
            }
            tally = Filter::Tally(&mb.bsV[0][0], &mb.bsH[0][0]);
        }
        #pragma GCC unroll 8
        for (int bS = 0; bS < 5; ++bS)
            picture->bsCounts[bS] += uint32_t((tally >> (12 * bS)) & 0xFFF);
        // Thresholds: class 0 inner, 1 upper, 2 left; only for the classes
        // some edge of the macroblock filters with.
        const uint64_t edge0 = 0xFFFFFFFFu;
        const bool needed[3] = {((words[0] | words[2]) & ~edge0) != 0 || (words[1] | words[3]) != 0,
                                (words[2] & edge0) != 0, (words[0] & edge0) != 0};
        const int neighbourQp[3] = {mb.self.qp, mb.top.qp, mb.left.qp};
        const int qa = mb.self.qp;
        const int qaCb = tables.chromaQpTable[qa + chromaOffset[0]], qaCr = tables.chromaQpTable[qa + chromaOffset[1]];
        #pragma GCC unroll 8
        for (int c = 0; c < 3; ++c) {
            if (!needed[c])
                continue;
            const int qb = neighbourQp[c];
            mb.limits[0][c] = byAverage[(qa + qb + 1) >> 1];
            mb.limits[1][c] = byAverage[(qaCb + tables.chromaQpTable[qb + chromaOffset[0]] + 1) >> 1];
            mb.limits[2][c] = byAverage[(qaCr + tables.chromaQpTable[qb + chromaOffset[1]] + 1) >> 1];
        }
        return true;
    }

    // Rule 6 for the segments of one edge marked in `motion`, one segment at
    // a time.
    static void MotionStrengths(const H2BackPlaneSet& planes, const Identities& ids, const Macroblock& mb,
                                bool vertical, int e, int fieldShift, uint32_t motion, uint8_t* edge)
    {
        #pragma GCC unroll 8
        for (int s = 0; s < 4; ++s)
            if ((motion >> s) & 1) {
                const int gqx = 4 * mb.mbX + (vertical ? e : s), gqy = 4 * mb.mbY + (vertical ? s : e);
                const int gpx = vertical ? gqx - 1 : gqx, gpy = vertical ? gqy : gqy - 1;
                edge[s] = uint8_t(MotionStrength(planes, ids, mb.mbX, mb.mbY, gpx, gpy, gqx, gqy, e, fieldShift));
            }
    }

    static void FilterSamples(const H2BackPlaneSet& planes, const Macroblock& mb, int skip)
    {
        if (skip <= 0) {
            FilterEdges(planes, mb);
            return;
        }
        // Segments not above the skip level are not filtered: bS 0 for the sample passes.
        Macroblock filtered = mb;
        #pragma GCC unroll 8
        for (int e = 0; e < 4; ++e)
            #pragma GCC unroll 8
            for (int k = 0; k < 4; ++k) {
                filtered.bsV[e][k] = mb.bsV[e][k] > skip ? mb.bsV[e][k] : 0;
                filtered.bsH[e][k] = mb.bsH[e][k] > skip ? mb.bsH[e][k] : 0;
            }
        FilterEdges(planes, filtered);
    }

    static void FilterEdges(const H2BackPlaneSet& planes, const Macroblock& mb)
    {
        uint64_t words[4];
        std::memcpy(words, mb.bsV, 16);
        std::memcpy(words + 2, mb.bsH, 16);
        if ((words[0] | words[1] | words[2] | words[3]) == 0)
            return;  // no edge of the macroblock is filtered
        uint8_t* luma = planes.lumaBase + int32_t(16u * (uint32_t(planes.lumaStride) * uint32_t(mb.mbY) + uint32_t(mb.mbX)));
        const int32_t chromaOffset =
            int32_t(8u * (uint32_t(planes.chromaStride) * uint32_t(mb.mbY) + uint32_t(mb.mbX)));
        uint8_t* chroma[2] = {planes.cbBase + chromaOffset, planes.crBase + chromaOffset};
        const ptrdiff_t ls = planes.lumaStride, cs = planes.chromaStride;
        // One group: 8 lines across an edge in 2 luma or 4 chroma segments,
        // each with its bS and tc0.
        auto group = [&](bool chromaPlane, uint8_t* q, ptrdiff_t step, ptrdiff_t along, const uint8_t* bs, int lanesPerSegment,
                         const Thresholds& t) {
            const int segments = 8 / lanesPerSegment;
            uint32_t any = 0;
            std::memcpy(&any, bs, size_t(segments));
            if (any == 0)
                return;  // no line of the group is filtered: its samples are not touched
            uint8_t segmentTc0[4] = {};
            for (int k = 0; k < segments; ++k)
                segmentTc0[k] = t.tc0[bs[k]];
            if (chromaPlane)
                Filter::ChromaGroup(q, step, along, bs, t.alpha, t.beta, segmentTc0);
            else
                Filter::LumaGroup(q, step, along, bs, t.alpha, t.beta, segmentTc0);
        };
        if constexpr (Filter::kLumaEdge16) {
            // A whole luma edge (16 lines, four segments) at a time.
            auto edge = [&](uint8_t* q, ptrdiff_t step, ptrdiff_t along, const uint8_t* bs, const Thresholds& t) {
                uint32_t any;
                std::memcpy(&any, bs, 4);
                if (any == 0)
                    return;
                Filter::LumaEdge(q, step, along, bs, t.alpha, t.beta, t.tc0);
            };
            #pragma GCC unroll 8
            for (int e = 0; e < 4; ++e)
                edge(luma + 4 * e, 1, ls, mb.bsV[e], mb.limits[0][e == 0 ? 2 : 0]);
            #pragma GCC unroll 8
            for (int e = 0; e < 4; ++e)
                edge(luma + 4 * e * ls, ls, 1, mb.bsH[e], mb.limits[0][e == 0 ? 1 : 0]);
        } else {
            #pragma GCC unroll 8
            for (int e = 0; e < 4; ++e)
                #pragma GCC unroll 8
                for (int half = 0; half < 2; ++half)
                    group(false, luma + 8 * half * ls + 4 * e, 1, ls, &mb.bsV[e][2 * half], 4, mb.limits[0][e == 0 ? 2 : 0]);
            #pragma GCC unroll 8
            for (int e = 0; e < 4; ++e)
                #pragma GCC unroll 8
                for (int half = 0; half < 2; ++half)
                    group(false, luma + 4 * e * ls + 8 * half, ls, 1, &mb.bsH[e][2 * half], 4, mb.limits[0][e == 0 ? 1 : 0]);
        }
        if constexpr (Filter::kChromaPair) {
            // Both chroma planes' edge at once (their own thresholds, one bS).
            auto pair = [&](ptrdiff_t offset, ptrdiff_t step, ptrdiff_t along, const uint8_t* bs, int cls) {
                uint32_t any;
                std::memcpy(&any, bs, 4);
                if (any == 0)
                    return;
                const Thresholds& cb = mb.limits[1][cls];
                const Thresholds& cr = mb.limits[2][cls];
                Filter::ChromaEdgePair(chroma[0] + offset, chroma[1] + offset, step, along, bs, cb.alpha, cb.beta,
                                       cr.alpha, cr.beta, cb.tc0, cr.tc0);
            };
            pair(0, 1, cs, mb.bsV[0], 2);
            pair(4, 1, cs, mb.bsV[2], 0);
            pair(0, cs, 1, mb.bsH[0], 1);
            pair(4 * cs, cs, 1, mb.bsH[2], 0);
        } else {
            #pragma GCC unroll 8
            for (int plane = 0; plane < 2; ++plane)
                #pragma GCC unroll 8
                for (int edge = 0; edge < 2; ++edge)
                    group(true, chroma[plane] + 4 * edge, 1, cs, mb.bsV[2 * edge], 2, mb.limits[1 + plane][edge ? 0 : 2]);
            #pragma GCC unroll 8
            for (int plane = 0; plane < 2; ++plane)
                #pragma GCC unroll 8
                for (int edge = 0; edge < 2; ++edge)
                    group(true, chroma[plane] + 4 * edge * cs, cs, 1, mb.bsH[2 * edge], 2, mb.limits[1 + plane][edge ? 0 : 1]);
        }
    }
};
