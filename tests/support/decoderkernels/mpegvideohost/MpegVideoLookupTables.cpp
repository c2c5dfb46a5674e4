/*
 * Turns the bit-string lists of MpegVideoStandardTables into directly indexed arrays, and computes
 * the scan, weighting and inverse-DCT constants that go with them. The code tables start filled
 * with an invalid value, and FillCode then writes a value to each index that its code begins.
 * CoefficientTable goes the other way: it rebuilds the bits behind each index and looks for the
 * code they start with, so it must agree with CoefficientIndex on how an index is formed. The
 * functions keep no state and return their arrays by value.
 */
#include "tests/support/decoderkernels/mpegvideohost/MpegVideoLookupTables.h"

#include <bit>
#include <cmath>

namespace MpegVideoLookupTables {
namespace {

// Fills every index of a width-bit table whose leading bits are the code
// (the code's first skip bits left out of the index).
template <typename T, size_t N>
void FillCode(std::array<T, N>& table, int width, uint32_t bits, int length, int skip, T value)
{
    // The skipped bits must be the same for all codes of a table, since the mask drops them from
    // the index. Code "011" with skip 1 and width 10 leaves prefix 3 and 8 free bits, so it fills
    // indexes 768 to 1023. The remaining length may not exceed the width.
    const int rest = length - skip;
    const uint32_t prefix = bits & ((1u << rest) - 1);
    const int free = width - rest;
    for (uint32_t tail = 0; tail < (1u << free); ++tail)
        table[(prefix << free) | tail] = value;
}

}  // namespace

std::array<uint8_t, 1024> AddressIncrementCodes()
{
    std::array<uint8_t, 1024> table;
    table.fill(kInvalidAddressIncrement);
    for (const MpegVlcCode& c : MpegVideoStandardTables::AddressIncrementCodes())
        if (c.length > 1)  // every code but "1" begins with 0; the index is the 10 bits after it
            FillCode(table, 10, c.bits, c.length, 1, uint8_t(c.value));
    return table;
}

std::array<uint8_t, 37> AddressIncrementLengths()
{
    // Indexed by decoded value, including the escape and stuffing markers. Entries that belong to
    // no code, such as 0, keep length 0.
    std::array<uint8_t, 37> lengths{};
    for (const MpegVlcCode& c : MpegVideoStandardTables::AddressIncrementCodes())
        lengths[size_t(c.value)] = c.length;
    return lengths;
}

std::array<uint8_t, 512> CodedBlockPatternCodes()
{
    std::array<uint8_t, 512> table;
    table.fill(kInvalidCodedBlockPattern);
    // Value 0 is skipped here, which leaves index 1 invalid, while the length table below still
    // records its 9 bits.
    for (const MpegVlcCode& c : MpegVideoStandardTables::CodedBlockPatternCodes())
        if (c.value != 0)
            FillCode(table, 9, c.bits, c.length, 0, uint8_t(c.value));
    return table;
}

std::array<uint8_t, 64> CodedBlockPatternLengths()
{
    std::array<uint8_t, 64> lengths{};
    for (const MpegVlcCode& c : MpegVideoStandardTables::CodedBlockPatternCodes())
        lengths[size_t(c.value)] = c.length;
    return lengths;
}

std::array<uint8_t, 1024> MotionCodes()
{
    std::array<uint8_t, 1024> table;
    table.fill(kInvalidMotionCode);
    // The offset of 16 maps motion codes -16 to 16 onto 0 to 32, which fits an unsigned byte and
    // leaves 33 free as the invalid mark. "010" (+1) fills indexes 512 to 767 with 17 and "011"
    // (-1) fills 768 to 1023 with 15. The one-bit code for 0 begins with 1 and so has no index.
    for (const MpegVlcCode& c : MpegVideoStandardTables::MotionCodes())
        if (c.length > 1)
            FillCode(table, 10, c.bits, c.length, 1, uint8_t(c.value + 16));
    return table;
}

std::array<uint8_t, 33> MotionCodeLengths()
{
    std::array<uint8_t, 33> lengths{};
    for (const MpegVlcCode& c : MpegVideoStandardTables::MotionCodes())
        lengths[size_t(c.value + 16)] = c.length;
    return lengths;
}

int CoefficientIndex(uint32_t peek)
{
    // The run of bits equal to the first, capped at 12, then the six bits after it.
    const uint32_t flipped = (peek & 0x80000000u) ? ~peek : peek;
    // Flipping makes the first bit 0, so z is at least 1, and the forced bit 19 stops the count at
    // 12 even when all the bits are equal. The index therefore stays within 0 to 767. A peek
    // starting 0000 0010 1000 gives z = 6 and t = 40, hence 360.
    const int z = std::min(std::countl_zero(flipped | 0x00080000u), 12);
    const uint32_t t = (peek << z) >> 26;
    return 64 * (z - 1) + int(t);
}

std::array<uint16_t, 768> CoefficientTable(int table)
{
    std::array<uint16_t, 768> entries;
    for (int index = 0; index < 768; ++index) {
        // The bit string the index stands for, left-aligned: z bits, then t.
        const int z = index / 64 + 1;
        const uint32_t t = uint32_t(index % 64);
        // A run shorter than 12 ended because the next bit differs, so the run bit is the inverse
        // of t's top bit. At 12 the run may go on and t no longer tells; the entry is built for
        // ones, as no listed code begins with twelve zeros.
        const uint32_t runBit = (z == 12) ? 1 : ((t >> 5) ^ 1);
        uint32_t string = runBit ? ~0u << (32 - z) : 0;
        string |= t << (26 - z);
        const int stringLength = z + 6;
        // A code longer than the bits the index fixes cannot match. The 16-bit codes start with
        // eleven zeros, so their index fixes 17 bits and is long enough.
        auto begins = [&](uint32_t bits, int length) {
            return length <= stringLength && (string >> (32 - length)) == bits;
        };
        uint16_t entry = kInvalidEntry;
        // These tests come before the list search because the list of table 0 also holds "11",
        // which would otherwise get an ordinary entry instead of its marker.
        if (table == 0 && begins(0x2, 2)) {
            entry = kCoefficientEndOfBlock2;
        } else if (table == 0 && begins(0x3, 2)) {
            entry = kCoefficientRun0Level1;
        } else if (table == 1 && begins(MpegVideoStandardTables::kEndOfBlockB15.bits, 4)) {
            entry = kCoefficientEndOfBlock4;
        } else if (begins(MpegVideoStandardTables::kCoefficientEscape.bits, 6)) {
            entry = kCoefficientEscape;
        } else {
            for (const MpegCoefficientCode& c : MpegVideoStandardTables::CoefficientCodes(table))
                if (begins(c.bits, c.length)) {
                    // Run takes bits 0 to 4, level bits 5 to 10 and length bits 11 to 15. "0101"
                    // (run 2, level 1) in table 0 gives 0x2022. Listed lengths reach at most 16,
                    // so no entry collides with the markers, whose length field is 31. The length
                    // leaves out the sign bit.
                    entry = uint16_t((c.length << 11) | (c.level << 5) | c.run);
                    break;
                }
        }
        entries[size_t(index)] = entry;
    }
    return entries;
}

MpegDcSizeTableValues DcSizeTable(bool chroma)
{
    MpegDcSizeTableValues values;
    values.codeWidth = chroma ? 10 : 9;
    values.sizeByPrefix.fill(9);
    for (const MpegVlcCode& c : MpegVideoStandardTables::DcSizeCodes(chroma)) {
        values.codeLengthBySize[size_t(c.value)] = c.length;
        // Codes of up to three bits cover prefixes 0 to 6 in both lists. Prefix 7 keeps the 9 from
        // the fill, the sign that more bits must be read.
        if (c.length <= 3)
            FillCode(values.sizeByPrefix, 3, c.bits, c.length, 0, uint8_t(c.value));
    }
    return values;
}

std::array<uint8_t, 64> QuantiserScaleTable()
{
    std::array<uint8_t, 64> table{};
    // Code 0 is left out, so its entries stay 0. Code 9 gives 18 at index 9 and 10 at index 41.
    for (int type = 0; type < 2; ++type)
        for (int code = 1; code < 32; ++code)
            table[size_t(32 * type + code)] = uint8_t(MpegVideoStandardTables::QuantiserScale(type, code));
    return table;
}

std::array<uint8_t, 128> ScanTables()
{
    std::array<uint8_t, 128> scans;
    for (size_t p = 0; p < 64; ++p) {
        scans[p] = MpegVideoStandardTables::ZigzagScan()[p];
        scans[64 + p] = MpegVideoStandardTables::AlternateScan()[p];
    }
    return scans;
}

std::array<uint8_t, 256> WeightingMatrices(std::span<const uint8_t, 64> intraLuma,
                                           std::span<const uint8_t, 64> intraChroma,
                                           std::span<const uint8_t, 64> nonIntraLuma,
                                           std::span<const uint8_t, 64> nonIntraChroma, bool alternateScan)
{
    const auto zigzag = MpegVideoStandardTables::ZigzagScan();
    const auto scan = alternateScan ? MpegVideoStandardTables::AlternateScan() : zigzag;
    const std::span<const uint8_t, 64> matrices[4] = {intraLuma, intraChroma, nonIntraLuma, nonIntraChroma};
    std::array<uint8_t, 256> out{};
    for (size_t m = 0; m < 4; ++m) {
        // The matrix is first put back into raster order and then read along the scan in use. With
        // the zigzag scan this returns the input unchanged; with the alternate scan position 1 is
        // raster index 8, which the stream sent third.
        uint8_t raster[64];
        for (size_t k = 0; k < 64; ++k)
            raster[zigzag[k]] = matrices[m][k];
        for (size_t p = 0; p < 64; ++p)
            out[64 * m + p] = raster[scan[p]];
    }
    return out;
}

std::array<uint8_t, 64> DefaultIntraMatrixZigzag()
{
    std::array<uint8_t, 64> m;
    for (size_t k = 0; k < 64; ++k)
        m[k] = MpegVideoStandardTables::DefaultIntraMatrix()[MpegVideoStandardTables::ZigzagScan()[k]];
    return m;
}

std::array<uint8_t, 64> DefaultNonIntraMatrixZigzag()
{
    std::array<uint8_t, 64> m;
    // All weights are equal, so the order makes no difference.
    m.fill(MpegVideoStandardTables::kDefaultNonIntraWeight);
    return m;
}

MpegIdctConstantValues IdctConstants()
{
    MpegIdctConstantValues c{};
    constexpr int32_t rounders[8] = {65536, 5120, 4096, 3072, 2048, 1024, 1024, 1024};
    for (int r = 0; r < 8; ++r)
        for (int lane = 0; lane < 4; ++lane)
            c.rowRounders[r][lane] = rounders[r];
    const double pi = std::acos(-1.0);
    for (int lane = 0; lane < 8; ++lane) {
        c.tan1[lane] = int16_t(std::lround(std::tan(pi / 16) * 65536));
        c.tan2[lane] = int16_t(std::lround(std::tan(2 * pi / 16) * 65536));
        // tan(3 pi/16) and cos(pi/4) scaled by 65536 exceed the int16_t range, so one is
        // subtracted first. A product with the stored value thus falls short by the input itself,
        // which has to be added back.
        c.tan3MinusOne[lane] = int16_t(std::lround((std::tan(3 * pi / 16) - 1) * 65536));
        c.cos4MinusOne[lane] = int16_t(std::lround((std::cos(4 * pi / 16) - 1) * 65536));
    }
    // Table t scales its row by s_t; w(n, k) weights input k for output n.
    const double scale[4] = {std::cos(4 * pi / 16), std::cos(pi / 16), std::cos(2 * pi / 16), std::cos(3 * pi / 16)};
    for (int t = 0; t < 4; ++t) {
        auto w = [&](int n, int k) {
            const double ck = k == 0 ? 1 / std::sqrt(2.0) : 1.0;
            // The k = 0 weight carries the extra 1/sqrt(2) of the DCT. For table 0, w(0, 0) is
            // 32768 * 0.7071 * 0.7071 = 16384. The row scale below 1 keeps the weights inside
            // int16_t.
            return int16_t(std::lround(32768 * scale[t] * ck * std::cos((2 * n + 1) * k * pi / 16)));
        };
        // (n, k) pairs of evenDirect, evenSwapped, oddDirect, oddSwapped in lane order.
        constexpr int layout[4][8][2] = {
            {{0, 0}, {0, 2}, {1, 0}, {1, 2}, {2, 4}, {2, 6}, {3, 4}, {3, 6}},
            {{2, 0}, {2, 2}, {3, 0}, {3, 2}, {0, 4}, {0, 6}, {1, 4}, {1, 6}},
            {{0, 1}, {0, 3}, {1, 1}, {1, 3}, {2, 5}, {2, 7}, {3, 5}, {3, 7}},
            {{2, 1}, {2, 3}, {3, 1}, {3, 3}, {0, 5}, {0, 7}, {1, 5}, {1, 7}},
        };
        // Only outputs 0 to 3 need weights: output 7 - n uses the same even terms and the negated
        // odd terms. Output 0 finds inputs 0 and 2 in the direct vector and 4 and 6 in the swapped
        // one.
        for (int v = 0; v < 4; ++v)
            for (int lane = 0; lane < 8; ++lane)
                c.rowTables[t][v][lane] = w(layout[v][lane][0], layout[v][lane][1]);
    }
    return c;
}

}  // namespace MpegVideoLookupTables
