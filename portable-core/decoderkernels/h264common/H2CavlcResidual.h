#pragma once

#include "portable-core/decoderkernels/h264common/H2DecodeTables.h"
#include "portable-core/decoderkernels/h264common/H2MbResidual.h"
#include "portable-core/decoderkernels/h264common/H2SliceContext.h"
#include "portable-core/decoderkernels/h264common/H2SliceReader.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// A level code from its prefix and suffix (the escapes of prefixes 14 to 16
// and over included), and the suffix's size in bits, for both reads below.
constexpr int H2CavlcLevelSuffixSize(int prefix, int suffixLength)
{
    return prefix == 14 && suffixLength == 0 ? 4 : prefix >= 15 ? prefix - 3 : suffixLength;
}

constexpr int32_t H2CavlcLevelCode(int prefix, int suffixLength, int32_t suffix)
{
    int32_t code = ((prefix < 15 ? prefix : 15) << suffixLength) + suffix;
    if (prefix >= 15 && suffixLength == 0)
        code += 15;
    if (prefix >= 16)
        code += (1 << (prefix - 3)) - 4096;
    return code;
}

// residual_block_cavlc() of every block of a macroblock: the levels go raw
// into the residual buffers, the TotalCoeff counts into the neighbour
// entries. Every code is one table lookup.
template <class Config>
class H2CavlcResidual {
public:
    using Reader = H2SliceReader<Config>;

    // The neighbour entries of one macroblock: 8 top bytes ([0..3] luma
    // columns, [4, 5] Cb, [6, 7] Cr) and its left rows (luma 4, Cb 2, Cr 2).
    // whole: the left rows are all sixteen bytes of the work record.
    struct Counts {
        uint8_t* top;
        uint8_t* leftLuma;
        uint8_t* leftCb;
        uint8_t* leftCr;
        bool whole;
    };
    // The left rows of a frame-or-field kernel, or of the top (0) or bottom
    // (1) macroblock of an MBAFF pair.
    static Counts MakeCounts(uint8_t* top, uint8_t* left, int bottom, bool whole)
    {
        return {top, left + 4 * bottom, left + 8 + 2 * bottom, left + 12 + 2 * bottom, whole};
    }

    // The blocks of the 27 slots the pattern byte selects. False on a
    // malformed code, with the reader left where that code was read.
    static bool ParseMacroblock(Reader& bits, const H2DecodeTables& tables, uint32_t pattern, int fieldScan,
                                uint32_t flags, H2MbResidual& residual, const Counts& counts,
                                H2CodedBlockMask& codedMask)
    {
        int16_t* v = residual.mCoefficients.mValues;
        int16_t* dc = residual.mDc.mValues;
        const uint32_t cbpLuma = pattern & 15, cbpChroma = (pattern >> 4) & 3;
        const bool intra16x16 = (pattern & 0x40) != 0, transform8x8 = (pattern & 0x80) != 0;
        const bool longPrefix = (flags & kH2FlagLongLevelPrefix) != 0;
        codedMask = 0;
        if (intra16x16) {
            int total;
            if (!Block(bits, tables, Nc(counts.leftLuma[0], counts.top[0]), 16, longPrefix, dc,
                       tables.mScanMapLumaDc[fieldScan], total))
                return false;
            codedMask |= uint32_t(total > 0);
        }
        // By 8x8 quadrant: a quadrant without coded blocks only clears its
        // two left rows and two top columns.
        for (int q = 0; q < 4; ++q) {
            const int row0 = q & 2, column0 = 2 * (q & 1);
            if (!((cbpLuma >> q) & 1)) {
                counts.leftLuma[row0] = counts.leftLuma[row0 + 1] = 0;
                counts.top[column0] = counts.top[column0 + 1] = 0;
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                const int b = 4 * q + k, row = row0 + (k >> 1), column = column0 + (k & 1);
                int16_t* base;
                const uint8_t* map;
                if (transform8x8) {
                    base = v + 64 * q;
                    map = tables.mScanMap4x4[fieldScan][2 + k];
                } else {
                    base = v + 32 * (b >> 1);
                    map = tables.mScanMap4x4[fieldScan][k & 1] + (intra16x16 ? 1 : 0);
                }
                int total;
                if (!Block(bits, tables, Nc(counts.leftLuma[row], counts.top[column]), intra16x16 ? 15 : 16,
                           longPrefix, base, map, total))
                    return false;
                counts.leftLuma[row] = uint8_t(total);
                counts.top[column] = uint8_t(total);
                codedMask |= uint32_t(total > 0) << (1 + b);
            }
        }
        if (cbpChroma != 0)
            for (int m = 0; m < 2; ++m) {
                int total;
                if (!Block(bits, tables, -1, 4, longPrefix, dc + 16, tables.mScanMapChromaDc[m], total))
                    return false;
                codedMask |= uint32_t(total > 0) << (17 + m);
            }
        if (cbpChroma != 2) {
            counts.leftCb[0] = counts.leftCb[1] = 0;
            counts.leftCr[0] = counts.leftCr[1] = 0;
            std::memset(counts.top + 4, 0, 4);
            return true;
        }
        for (int m = 0; m < 2; ++m) {
            uint8_t* const leftRows = m == 0 ? counts.leftCb : counts.leftCr;
            for (int j = 0; j < 4; ++j) {
                uint8_t& left = leftRows[j >> 1];
                uint8_t& top = counts.top[4 + 2 * m + (j & 1)];
                int total;
                if (!Block(bits, tables, Nc(left, top), 15, longPrefix, v + 256 + 64 * m + 32 * (j >> 1),
                           tables.mScanMap4x4[fieldScan][j & 1] + 1, total))
                    return false;
                left = uint8_t(total);
                top = uint8_t(total);
                codedMask |= uint32_t(total > 0) << (19 + 4 * m + j);
            }
        }
        return true;
    }

    // The no-residual step: every neighbour entry of the macroblock = value.
    static void SetCounts(const Counts& counts, uint8_t value)
    {
        const uint64_t bytes = value * 0x0101010101010101ull;
        std::memcpy(counts.top, &bytes, 8);
        if (counts.whole) {
            std::memcpy(counts.leftLuma, &bytes, 8);
            std::memcpy(counts.leftLuma + 8, &bytes, 8);
            return;
        }
        for (int i = 0; i < 4; ++i)
            counts.leftLuma[i] = value;
        counts.leftCb[0] = counts.leftCb[1] = value;
        counts.leftCr[0] = counts.leftCr[1] = value;
    }

    // nC of two neighbour entries (0x40: not available).
    static int Nc(uint8_t left, uint8_t top)
    {
        const int sum = (left & 31) + (top & 31);
        return ((left | top) & 0x40) ? sum : (sum + 1) >> 1;
    }

    // The leading-run lookup: row L - 1 for a run of L equal first bits
    // (capped), column the window that begins at the run's last bit.
    static int RunIndex(uint32_t w, int cap, int window, int& column)
    {
        const int run = std::countl_zero((w & 0x80000000u) ? ~w : w);
        const int l = run < cap ? run : cap;
        column = int((w << (l - 1)) >> (32 - window));
        return l - 1;
    }

    // One residual_block_cavlc() with nC (-1: chroma DC) into base + map[p].
    // The position is kept in a local and written back on every exit. A
    // block reads fewer than 100 bytes: far enough from the end no load
    // needs the reader's clamp, and the block is read from a 64-bit cache of
    // plain loads; near the end, through the reader's clamped windows.
    static bool Block(Reader& bits, const H2DecodeTables& tables, int nC, int maxNumCoeff, bool longPrefix,
                      int16_t* base, const uint8_t* map, int& totalCoeff)
    {
        if (bits.mPos >= 0 && (uint32_t(bits.mPos) >> 3) + 108 <= bits.mMaxByte32)
            return BlockCached(bits, tables, nC, maxNumCoeff, longPrefix, base, map, totalCoeff);
        return BlockBody<true>(bits, tables, nC, maxNumCoeff, longPrefix, base, map, totalCoeff);
    }

    // The block through one 32-bit window per code (clamped: the reader's
    // windows; else plain loads), and through the 64-bit cache, which needs
    // 108 readable bytes from the position's byte on. Both give the same
    // levels, counts, positions and refusals.
    static bool BlockWindowed(Reader& bits, const H2DecodeTables& tables, int nC, int maxNumCoeff, bool longPrefix,
                              int16_t* base, const uint8_t* map, int& totalCoeff)
    {
        return BlockBody<true>(bits, tables, nC, maxNumCoeff, longPrefix, base, map, totalCoeff);
    }
    static bool BlockCached(Reader& bits, const H2DecodeTables& tables, int nC, int maxNumCoeff, bool longPrefix,
                            int16_t* base, const uint8_t* map, int& totalCoeff);

private:
    // A level code after the first level (suffixLength 1 to 6) that fits in
    // the next 8 bits: its level, its length (0: longer, read it bit by bit)
    // and the suffixLength after it.
    struct LevelEntry {
        int16_t level;
        uint8_t length;
        uint8_t next;
    };
    using LevelTable = std::array<std::array<LevelEntry, 256>, 6>;
    // suffixLength (at least 1 after a level) grows past 3 << (n - 1), up to 6.
    static constexpr int32_t kGrowAbove[7] = {0, 3, 6, 12, 24, 48, INT32_MAX};
    static constexpr LevelTable MakeLevelTable()
    {
        LevelTable table{};
        for (int suffixLength = 1; suffixLength <= 6; ++suffixLength)
            for (int bits = 1; bits < 256; ++bits) {
                int prefix = 0;
                while (!((bits << prefix) & 0x80))
                    ++prefix;
                const int length = prefix + 1 + suffixLength;
                if (length > 8)
                    continue;
                const int32_t code = (prefix << suffixLength) + ((bits >> (8 - length)) & ((1 << suffixLength) - 1));
                const int32_t magnitude = (code + 2) >> 1;
                table[suffixLength - 1][bits] = {int16_t((code & 1) ? -magnitude : magnitude), uint8_t(length),
                                                 uint8_t(suffixLength + (magnitude > kGrowAbove[suffixLength]))};
            }
        return table;
    }
    static constexpr LevelTable kLevelTable = MakeLevelTable();
    // The same codes for the cached path, one word an entry at suffixLength
    // * 256 + the next 8 bits: the length in bits 0-7 (a shift count as it
    // stands), the next suffixLength * 256 in bits 8-15 (the next row as it
    // stands) and the level in bits 16-31.
    using LevelWords = std::array<uint32_t, 7 * 256>;
    static constexpr LevelWords MakeLevelWords()
    {
        LevelWords words{};
        for (int suffixLength = 1; suffixLength <= 6; ++suffixLength)
            for (int bits = 0; bits < 256; ++bits) {
                const LevelEntry e = kLevelTable[suffixLength - 1][bits];
                words[256 * suffixLength + bits] =
                    e.length == 0 ? 0u : (uint32_t(uint16_t(e.level)) << 16) | (uint32_t(e.next) << 8) | e.length;
            }
        return words;
    }
    static constexpr LevelWords kLevelWords = MakeLevelWords();

    template <bool kClamped>
    static bool BlockBody(Reader& bits, const H2DecodeTables& tables, int nC, int maxNumCoeff, bool longPrefix,
                          int16_t* base, const uint8_t* map, int& totalCoeff)
    {
        int32_t pos = bits.mPos;
        auto window = [&](int32_t at) -> uint32_t {
            if constexpr (kClamped) {
                return bits.Window(at);
            } else {
                uint32_t w;
                std::memcpy(&w, bits.mData + (uint32_t(at) >> 3), sizeof w);
                if constexpr (std::endian::native == std::endian::little)
                    w = __builtin_bswap32(w);
                return w << (uint32_t(at) & 7);
            }
        };
        auto read = [&](int n) -> uint32_t {
            // n = 0..16 bits.
            if (n == 0)
                return 0;
            const uint32_t v = window(pos) >> (32 - n);
            pos += n;
            return v;
        };
        auto fail = [&](int32_t at) {
            bits.mPos = at;
            return false;
        };
        const H2CoeffTokenTable& table = *tables.mCoeffTokenTables[nC < 0 ? 0 : 1 + (nC < 8 ? nC : 8)];
        int column;
        const int row = RunIndex(window(pos), 14, 6, column);
        const uint16_t entry = table.mEntries[row][column];
        totalCoeff = (entry >> 4) & 31;
        if (totalCoeff > maxNumCoeff)
            return fail(pos);
        pos += (entry & 15) + 1;
        if (totalCoeff == 0) {
            bits.mPos = pos;
            return true;
        }
        const int trailingOnes = (entry >> 9) & 3;
        int16_t levels[16];
        const uint32_t signs = read(trailingOnes);
        for (int i = 0; i < trailingOnes; ++i)
            levels[i] = ((signs >> (trailingOnes - 1 - i)) & 1) ? -1 : 1;
        // A level_prefix and its suffix into levelCode (before the first
        // level's +2); false on a malformed prefix, with the reader's
        // position set where the damage shows.
        auto levelCode = [&](int suffixLength, int32_t& code) __attribute__((always_inline)) -> bool {
            const uint32_t w = window(pos);
            const int prefix = std::countl_zero(w);
            if (prefix < 14) [[likely]] {
                // The common codes: prefix, its one bit and suffixLength
                // suffix bits (at most 20) all lie in this window.
                const int32_t suffix = int32_t((uint64_t(w << (prefix + 1)) << suffixLength) >> 32);
                pos += prefix + 1 + suffixLength;
                code = (prefix << suffixLength) + suffix;
                return true;
            }
            if (prefix >= 20)
                return fail(pos + 32);
            pos += prefix + 1;
            if (prefix >= 16 && !longPrefix)
                return fail(pos);
            const int32_t suffix = int32_t(read(H2CavlcLevelSuffixSize(prefix, suffixLength)));
            code = H2CavlcLevelCode(prefix, suffixLength, suffix);
            return true;
        };
        if (trailingOnes < totalCoeff) {
            // The first level: with fewer than three trailing ones its
            // code is 2 more; suffixLength then is at least 1.
            int suffixLength = totalCoeff > 10 && trailingOnes < 3 ? 1 : 0;
            int32_t code;
            if (!levelCode(suffixLength, code))
                return false;
            code += trailingOnes < 3 ? 2 : 0;
            // |level| is (levelCode + 2) >> 1 for either sign.
            int32_t magnitude = (code + 2) >> 1;
            levels[trailingOnes] = int16_t((code & 1) ? -magnitude : magnitude);
            suffixLength += suffixLength == 0;
            suffixLength += magnitude > kGrowAbove[suffixLength];
            for (int i = trailingOnes + 1; i < totalCoeff; ++i) {
                // Codes of at most 8 bits come whole from the table.
                const LevelEntry e = kLevelTable[suffixLength - 1][window(pos) >> 24];
                if (e.length != 0) [[likely]] {
                    pos += e.length;
                    levels[i] = e.level;
                    suffixLength = e.next;
                    continue;
                }
                if (!levelCode(suffixLength, code))
                    return false;
                magnitude = (code + 2) >> 1;
                levels[i] = int16_t((code & 1) ? -magnitude : magnitude);
                suffixLength += magnitude > kGrowAbove[suffixLength];
            }
        }
        int totalZeros = 0;
        if (totalCoeff < maxNumCoeff) {
            uint8_t code;
            if (totalCoeff > 10) {
                code = tables.mTotalZerosDirect[totalCoeff - 11][window(pos) >> 28];
                pos += code >> 4;
            } else if (maxNumCoeff == 4) {
                code = tables.mTotalZerosChromaDc[totalCoeff - 1][window(pos) >> 29];
                pos += code >> 4;
            } else {
                int zColumn;
                const int zRow = RunIndex(window(pos), 8, 4, zColumn);
                code = tables.mTotalZerosRun[totalCoeff - 1][zRow][zColumn];
                pos += (code >> 4) + 1;
            }
            totalZeros = code & 15;
            // A damaged block can reach past its scan map.
            if (totalCoeff + totalZeros > maxNumCoeff)
                return fail(pos);
        }
        // Runs are read while zeros are left and more than one coefficient
        // remains; the rest lie next to each other below.
        int zerosLeft = totalZeros;
        int p = totalCoeff + totalZeros - 1;
        int i = 0;
        for (; zerosLeft > 0 && i + 1 < totalCoeff; ++i) {
            base[map[p]] = levels[i];
            const int32_t start = pos;
            uint8_t code;
            if (zerosLeft <= 6) {
                code = tables.mRunBeforeDirect[zerosLeft - 1][window(pos) >> 29];
                pos += code >> 4;
            } else {
                int rColumn;
                const int rRow = RunIndex(window(pos), 10, 3, rColumn);
                code = tables.mRunBeforeRun[rRow][rColumn];
                pos += (code >> 4) + 1;
            }
            const int run = code & 15;
            if (run > zerosLeft)
                return fail(start);
            p -= run + 1;
            zerosLeft -= run;
        }
        for (; i < totalCoeff; ++i, --p)
            base[map[p]] = levels[i];
        bits.mPos = pos;
        return true;
    }
};

template <class Config>
bool H2CavlcResidual<Config>::BlockCached(Reader& bits, const H2DecodeTables& tables, int nC, int maxNumCoeff,
                                          bool longPrefix, int16_t* base, const uint8_t* map, int& totalCoeff)
{
    // The bits from pos on, left-aligned: avail of them are the stream's
    // (at least 57 after a refill), the rest zeros. Every code is peeked
    // from the cache, so the next lookup waits on a shift, not on a load.
    int32_t pos = bits.mPos;
    uint64_t cache;
    int avail;
    auto refill = [&] {
        uint64_t w;
        std::memcpy(&w, bits.mData + (uint32_t(pos) >> 3), sizeof w);
        if constexpr (std::endian::native == std::endian::little)
            w = __builtin_bswap64(w);
        cache = w << (uint32_t(pos) & 7);
        avail = 64 - int(uint32_t(pos) & 7);
    };
    // n = 0..avail bits.
    auto skip = [&](int n) {
        cache <<= n;
        avail -= n;
        pos += n;
    };
    auto fail = [&](int32_t at) {
        bits.mPos = at;
        return false;
    };
    refill();
    const H2CoeffTokenTable& table = *tables.mCoeffTokenTables[nC < 0 ? 0 : 1 + (nC < 8 ? nC : 8)];
    int column;
    const int row = RunIndex(uint32_t(cache >> 32), 14, 6, column);
    const uint16_t entry = table.mEntries[row][column];
    totalCoeff = (entry >> 4) & 31;
    if (totalCoeff > maxNumCoeff)
        return fail(pos);
    if (totalCoeff == 0) {
        bits.mPos = pos + (entry & 15) + 1;
        return true;
    }
    skip((entry & 15) + 1);
    // Three sign bits whatever TrailingOnes is: the levels after them
    // overwrite what is not a trailing one.
    const int trailingOnes = (entry >> 9) & 3;
    int16_t levels[16];
    for (int i = 0; i < 3; ++i)
        levels[i] = int16_t(1 - 2 * int((cache >> (63 - i)) & 1));
    skip(trailingOnes);
    auto levelCode = [&](int suffixLength, int32_t& code) __attribute__((always_inline)) -> bool {
        if (avail < 32)
            refill();
        const uint32_t w = uint32_t(cache >> 32);
        const int prefix = std::countl_zero(w);
        if (prefix < 14) [[likely]] {
            const int32_t suffix = int32_t((uint64_t(w << (prefix + 1)) << suffixLength) >> 32);
            skip(prefix + 1 + suffixLength);
            code = (prefix << suffixLength) + suffix;
            return true;
        }
        if (prefix >= 20)
            return fail(pos + 32);
        skip(prefix + 1);
        if (prefix >= 16 && !longPrefix)
            return fail(pos);
        const int suffixSize = H2CavlcLevelSuffixSize(prefix, suffixLength);
        if (avail < 16)
            refill();
        const int32_t suffix = suffixSize == 0 ? 0 : int32_t(cache >> (64 - suffixSize));
        skip(suffixSize);
        code = H2CavlcLevelCode(prefix, suffixLength, suffix);
        return true;
    };
    if (trailingOnes < totalCoeff) {
        int suffixLength = totalCoeff > 10 && trailingOnes < 3 ? 1 : 0;
        int32_t code;
        if (!levelCode(suffixLength, code))
            return false;
        code += trailingOnes < 3 ? 2 : 0;
        int32_t magnitude = (code + 2) >> 1;
        levels[trailingOnes] = int16_t((code & 1) ? -magnitude : magnitude);
        suffixLength += suffixLength == 0;
        suffixLength += magnitude > kGrowAbove[suffixLength];
        uint32_t row = uint32_t(suffixLength) << 8;
        for (int i = trailingOnes + 1; i < totalCoeff; ++i) {
            if (avail < 8)
                refill();
            const uint32_t e = kLevelWords[row | uint32_t(cache >> 56)];
            if ((e & 0xFF) != 0) [[likely]] {
                skip(int(e & 63));
                levels[i] = int16_t(e >> 16);
                row = e & 0xFF00;
                continue;
            }
            suffixLength = int(row >> 8);
            if (!levelCode(suffixLength, code))
                return false;
            magnitude = (code + 2) >> 1;
            levels[i] = int16_t((code & 1) ? -magnitude : magnitude);
            suffixLength += magnitude > kGrowAbove[suffixLength];
            row = uint32_t(suffixLength) << 8;
        }
    }
    // total_zeros and each run_before take at most 12 bits.
    int totalZeros = 0;
    if (totalCoeff < maxNumCoeff) {
        if (avail < 16)
            refill();
        uint8_t code;
        if (totalCoeff > 10) {
            code = tables.mTotalZerosDirect[totalCoeff - 11][cache >> 60];
            skip(code >> 4);
        } else if (maxNumCoeff == 4) {
            code = tables.mTotalZerosChromaDc[totalCoeff - 1][cache >> 61];
            skip(code >> 4);
        } else {
            int zColumn;
            const int zRow = RunIndex(uint32_t(cache >> 32), 8, 4, zColumn);
            code = tables.mTotalZerosRun[totalCoeff - 1][zRow][zColumn];
            skip((code >> 4) + 1);
        }
        totalZeros = code & 15;
        if (totalCoeff + totalZeros > maxNumCoeff)
            return fail(pos);
    }
    // Unsigned counts: the lookups' indexes need no sign extension.
    uint32_t zerosLeft = uint32_t(totalZeros);
    uint32_t p = uint32_t(totalCoeff + totalZeros - 1);
    uint32_t i = 0;
    const uint32_t lastLevel = uint32_t(totalCoeff - 1);
    for (; zerosLeft > 0 && i < lastLevel; ++i) {
        base[map[p]] = levels[i];
        if (avail < 16)
            refill();
        const int32_t start = pos;
        uint8_t code;
        if (zerosLeft <= 6) [[likely]] {
            code = tables.mRunBeforeDirect[zerosLeft - 1][cache >> 61];
            skip(code >> 4);
        } else {
            int rColumn;
            const int rRow = RunIndex(uint32_t(cache >> 32), 10, 3, rColumn);
            code = tables.mRunBeforeRun[rRow][rColumn];
            skip((code >> 4) + 1);
        }
        const uint32_t run = code & 15;
        if (run > zerosLeft)
            return fail(start);
        p -= run + 1;
        zerosLeft -= run;
    }
    for (; i <= lastLevel; ++i, --p)
        base[map[p]] = levels[i];
    bits.mPos = pos;
    return true;
}
