#pragma once

#include "portable-core/decoderkernels/h264common/H2CabacInterElements.h"
#include "portable-core/decoderkernels/h264common/H2CabacMbLayer.h"
#include "portable-core/decoderkernels/h264common/H2CavlcMbLayer.h"
#include "portable-core/decoderkernels/h264common/H2DecodeTables.h"
#include "portable-core/decoderkernels/h264common/H2MbTypeInfo.h"
#include "portable-core/decoderkernels/h264common/H2MotionWords.h"
#include "portable-core/decoderkernels/h264common/H2SliceContext.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The CABAC macroblock layer of P and B slices: mb_type, sub_mb_type and
// ref_idx against the neighbour words, mvd against the absolute mvd stores,
// and coded_block_pattern with the inter transform_size_8x8_flag. It leaves
// the same Inter record as the CAVLC layer.
template <class Config, class Engine>
class H2CabacInterLayer {
public:
    using Elements = H2CabacInterElements<Engine>;
    using Intra = H2CabacMbLayer<Config, Engine>;
    using IntraElements = H2CabacIntraElements<Engine>;
    using Inter = typename H2CavlcMbLayer<Config>::Inter;

    // mb_type of a P (kind 1) or B slice: the info index (an intra one for
    // intra macroblocks), or -1.
    static int ReadMbType(Engine& engine, const H2DecodeTables& tables, int kind, uint32_t infoA, uint32_t infoB)
    {
        if (kind == 1) {
            const int32_t value = Elements::MbTypeP(engine, tables.mMbTypeTreeP);
            if (value >= 0 && value <= 3)
                return kH2InfoIndexP + value;
            if (value != 5)
                return -1;
            const int32_t v = Elements::IntraSuffix(engine, tables.mMbTypeTreeI, 17);
            return v < 0 || v > 25 ? -1 : kH2InfoIndexIntra + v;
        }
        const int32_t value = Elements::MbTypeB(engine, tables.mMbTypeTreeB, infoA, infoB);
        if (value >= 0 && value <= 22)
            return value;
        if (value != 23)
            return -1;
        const int32_t v = Elements::IntraSuffix(engine, tables.mMbTypeTreeI, 32);
        return v < 0 || v > 25 ? -1 : kH2InfoIndexIntra + v;
    }

    // Where the reference words of the macroblock lie: words[list] its first
    // quadrant in its own view, rowStep one quadrant row there, frameRow one
    // frame row of words (MBAFF substitutions).
    struct Words {
        H2RefWord* const* words;
        ptrdiff_t rowStep;
        ptrdiff_t frameRow;
        uint32_t field;   // field macroblock (MBAFF)
        uint32_t bottom;  // bottom macroblock of its pair (MBAFF)
    };

    // sub_mb_type and ref_idx of an inter macroblock, each reference word
    // written at once over the quadrants its partition covers. False on an
    // element that fails.
    static bool ParseInter(Engine& engine, const H2DecodeTables& tables, int kind, uint32_t word,
                           int32_t numRefIdxL0ActiveMinus1, int32_t numRefIdxL1ActiveMinus1, H2RefWord tag,
                           const Words& at, Inter& out)
    {
        const bool b = kind >= 2;
        out.direct = (word & kH2MbDirect) != 0;
        uint32_t quadrantWord[4] = {};
        int extentW[4] = {}, extentH[4] = {};
        if (word & kH2MbSubMbTypes) {
            for (int q = 0; q < 4; ++q) {
                const int32_t value = b ? Elements::SubMbTypeB(engine, tables.mSubMbTypeTreeB)
                                        : Elements::SubMbTypeP(engine, tables.mSubMbTypeTreeP);
                if (value < 0 || value > (b ? 12 : 3))
                    return false;
                out.subWords[q] = tables.mMbTypeInfo[(b ? kH2InfoIndexBSub : kH2InfoIndexPSub) + value];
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
        const ptrdiff_t rowStep = at.rowStep;
        for (int list = 0; list < 2; ++list) {
            const uint32_t listBit = list == 0 ? kH2MbPart0L0 : kH2MbPart0L1;
            const uint32_t bound = Config::kMbaff && at.field ? (uint32_t(bounds[list]) << 1) | 1
                                                               : uint32_t(bounds[list]);
            H2RefWord* words = at.words[list];
            for (ptrdiff_t i : {ptrdiff_t(0), ptrdiff_t(1), rowStep, rowStep + 1})
                words[i] = tag;
            for (int q = 0; q < 4; ++q) {
                if (!(quadrantWord[q] & kH2MbPart0Coded) || !(quadrantWord[q] & listBit))
                    continue;
                H2RefWord* own = words + (q >> 1) * rowStep + (q & 1);
                int32_t refIdx = 0;
                if (bound != 0) {
                    const H2RefWord* a = own - 1;
                    const H2RefWord* above = own - rowStep;
                    if constexpr (Config::kMbaff) {
                        if (!at.field && (q >> 1) && (*a & 0x20) && *a >= 0)
                            a -= at.frameRow;
                        else if (at.field && at.bottom && !(*a & 0x20))
                            a -= at.frameRow;
                        if (at.field && !at.bottom && !(*above & 0x20))
                            above = own - at.frameRow;
                    }
                    const bool frameMb = Config::kMbaff && !at.field;
                    refIdx = Elements::RefIdx(engine, bound, Elements::RefCond(*a, tag, frameMb),
                                              Elements::RefCond(*above, tag, frameMb));
                    if (refIdx < 0)
                        return false;
                }
                out.refIdx[list][q] = refIdx;
                const H2RefWord value = H2RefWord(((uint32_t(refIdx) + 1) << 6) | uint32_t(uint16_t(tag)));
                for (int y = 0; y < extentH[q]; ++y)
                    for (int x = 0; x < extentW[q]; ++x) {
                        const int covered = q + x + 2 * y;
                        words[(covered >> 1) * rowStep + (covered & 1)] = value;
                        out.refIdx[list][covered] = refIdx;
                    }
                uint32_t blocks = 1;
                if (word & kH2MbSubMbTypes) {
                    const uint32_t sub = out.subWords[q];
                    blocks = (sub & kH2MbFullWidth) && (sub & kH2MbFullHeight) ? 0x1u
                             : (sub & kH2MbFullWidth)                          ? 0x5u
                             : (sub & kH2MbFullHeight)                         ? 0x3u
                                                                               : 0xFu;
                }
                for (int k = 0; k < 4; ++k)
                    if ((blocks >> k) & 1)
                        out.mvBlockStarts |= 1u << (31 - (16 * list + 4 * q + k));
            }
        }
        return true;
    }

    // The absolute mvd values of one macroblock, per list and 4x4 block
    // (x + 4y), horizontal in the low byte, vertical in the high one, in
    // frame units; top and left point at the neighbours' entries (4 bytes
    // each: list 0 x, y, list 1 x, y). Blocks without mvd stay 0.
    struct AbsMvd {
        uint8_t* top;   // 4 entries, one per 4x4 column
        uint8_t* left;  // 4 entries, one per 4x4 row
        uint32_t field = 0;
        uint16_t local[2][16] = {};
    };

    // The stored absolute value of a row or column entry: ax | ay << 8,
    // both capped at 254 (a field macroblock's vertical doubled first).
    static uint16_t StoredAbs(int32_t mvdX, int32_t mvdY, uint32_t field)
    {
        const int64_t ax = mvdX < 0 ? -int64_t(mvdX) : mvdX;
        int64_t ay = mvdY < 0 ? -int64_t(mvdY) : mvdY;
        if (field)
            ay *= 2;
        return uint16_t((ay < 254 ? ay : 254) << 8 | (ax < 254 ? ax : 254));
    }

    // mvd of the partition starting at (x, y) of list, w4 x h4 blocks: both
    // components, then the stores over its extent.
    static bool ReadMvd(Engine& engine, AbsMvd& s, int list, int x, int y, int w4, int h4, int32_t& mvdX,
                        int32_t& mvdY)
    {
        const uint16_t a = x > 0 ? s.local[list][x - 1 + 4 * y] : Entry(s.left, y, list);
        const uint16_t b = y > 0 ? s.local[list][x + 4 * (y - 1)] : Entry(s.top, x, list);
        uint32_t ay = uint32_t(a >> 8), by = uint32_t(b >> 8);
        if (Config::kMbaff && s.field) {
            ay >>= 1;
            by >>= 1;
        }
        if (!Elements::Mvd(engine, 40, uint32_t(a & 0xFF) + uint32_t(b & 0xFF), mvdX) ||
            !Elements::Mvd(engine, 47, ay + by, mvdY))
            return false;
        const uint16_t stored = StoredAbs(mvdX, mvdY, Config::kMbaff ? s.field : 0);
        for (int j = 0; j < h4; ++j)
            for (int i = 0; i < w4; ++i)
                s.local[list][x + i + 4 * (y + j)] = stored;
        return true;
    }

    // After the macroblock: its right column for the macroblock to the
    // right, its bottom row for the one below.
    static void StoreAbsMvd(const AbsMvd& s)
    {
        for (int k = 0; k < 4; ++k)
            for (int list = 0; list < 2; ++list) {
                Put(s.left, k, list, s.local[list][3 + 4 * k]);
                Put(s.top, k, list, s.local[list][k + 12]);
            }
    }

    // coded_block_pattern of an inter macroblock, then transform_size_8x8_flag
    // when no partition starts inside a quadrant and direct quadrants are
    // 8x8 blocks; the pattern byte.
    static uint32_t ReadPattern(Engine& engine, const typename Intra::Neighbours& n, uint32_t flags, const Inter& inter,
                                uint32_t mvBlockStarts)
    {
        uint32_t pattern = Intra::CodedBlockPattern(engine, n);
        const bool whole = (mvBlockStarts & 0x77777777u) == 0;
        if ((flags & kH2FlagTransform8x8) && (pattern & 15) && whole &&
            (!inter.direct || (flags & kH2FlagDirect8x8Inference)))
            pattern |= IntraElements::Transform8x8Flag(engine, n.a & 0xFF, n.a >> 8, n.b & 0xFF, n.b >> 8) << 7;
        return pattern;
    }

private:
    static uint16_t Entry(const uint8_t* entries, int k, int list)
    {
        const uint8_t* e = entries + 4 * k + 2 * list;
        return uint16_t(e[0] | e[1] << 8);
    }
    static void Put(uint8_t* entries, int k, int list, uint16_t value)
    {
        uint8_t* e = entries + 4 * k + 2 * list;
        std::memcpy(e, &value, 2);
    }
};
