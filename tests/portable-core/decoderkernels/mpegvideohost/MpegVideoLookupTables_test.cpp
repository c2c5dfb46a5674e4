// The lookup forms against the standard's code lists: every code, written
// by the bit writer at every bit phase and followed by random bits, looks up
// to its value and length; every index that begins no code holds the
// table's invalid value; each code set is prefix-free with the Kraft sum the
// standard's set has.
#include "portable-core/decoderkernels/common/KernelBitCursor.h"
#include "tests/support/decoderkernels/CKernelBitWriter.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegMacroblockModeTables.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegVideoLookupTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

namespace S = MpegVideoStandardTables;
namespace L = MpegVideoLookupTables;
namespace M = MpegMacroblockModeTables;

// Compares two independent forms of the same codes: the plain lists in S and M, and the packed
// tables that L and M build for direct indexing. Both meet in this small struct, whose bits are
// right-aligned with the first transmitted bit highest. KraftSum takes a list of them to check a
// set as a whole, while WindowAt turns one into the bit window a reader would see, whose top bits
// then index a table. The later tests pin constants and single entries by value. Random bits come
// from generators with fixed seeds, so a failure repeats.
struct Code {
    uint32_t bits;
    int length;
};

// The 32-bit window at a code written after `phase` junk bits and followed by random bits.
uint32_t WindowAt(const Code& code, int phase, std::mt19937& random)
{
    // The code and the 32 random bits alone cover the whole window, since it ends at bit phase +
    // 32. The closing 32 zeros only keep written bytes behind it, so a reader that loads past the
    // window's last bit stays inside the buffer. Phase 0 masks the junk to nothing and writes zero
    // bits.
    CKernelBitWriter writer;
    writer.PutBits(random() & ((1u << phase) - 1), phase);
    writer.PutBits(code.bits, code.length);
    writer.PutBits(random(), 32);
    writer.PutBits(0, 32);
    return KernelBitWindow32(writer.Bytes().data(), phase);
}

// Drops b's extra low bits and compares what is left. With a = 01 and b = 0110, 6 >> 2 is 1, so a
// begins b. The length test must come first, because a longer a would make the shift count
// negative. Equal codes count as prefixes of each other, so duplicates are caught too.
bool IsPrefix(const Code& a, const Code& b)
{
    return a.length <= b.length && (b.bits >> (b.length - a.length)) == a.bits;
}

// Kraft sum in units of 2^-24, after checking that no code is a prefix of another.
int64_t KraftSum(const std::vector<Code>& codes)
{
    int64_t sum = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        // Runs over ordered pairs, because IsPrefix only answers whether its first argument begins
        // its second.
        for (size_t j = 0; j < codes.size(); ++j)
            if (i != j) {
                EXPECT_FALSE(IsPrefix(codes[i], codes[j])) << "code " << i << " begins code " << j;
            }
        // A code of n bits owns 2^(24-n) of the 2^24 possible 24-bit strings, so the sum stays
        // exact in integers as long as no code is longer than 24 bits.
        sum += int64_t(1) << (24 - codes[i].length);
    }
    return sum;
}

// Writes a fraction in KraftSum's units. B-2's codes 1 and 01 fill 1/2 + 1/4 of the space, which
// is Units(3, 2) = 3 << 22.
constexpr int64_t Units(int64_t numerator, int log2Denominator) { return numerator << (24 - log2Denominator); }

// Works for any list whose elements have bits and length. T is deduced only from an argument that
// already is a std::span of const elements; a vector or array would not convert during deduction.
template <typename T>
std::vector<Code> Codes(std::span<const T> list)
{
    std::vector<Code> codes;
    for (const T& c : list)
        codes.push_back({c.bits, c.length});
    return codes;
}

TEST(MpegVideoLookupTables, CodeSetsArePrefixFreeWithTheStandardsKraftSums)
{
    struct Case {
        const char* name;
        std::vector<Code> codes;
        int64_t expected;
    };
    std::vector<Code> b14 = Codes(S::CoefficientCodes(0)), b15 = Codes(S::CoefficientCodes(1));
    // A run-level code stands for both signs, so it counts without its sign bit.
    b14.push_back({S::kEndOfBlockB14.bits, S::kEndOfBlockB14.length});
    // End of block and escape are kept apart from the run-level lists but share their code space,
    // so without them the prefix check would miss clashes and the sums would come out too small.
    b14.push_back({S::kCoefficientEscape.bits, S::kCoefficientEscape.length});
    b15.push_back({S::kEndOfBlockB15.bits, S::kEndOfBlockB15.length});
    b15.push_back({S::kCoefficientEscape.bits, S::kCoefficientEscape.length});
    const Case cases[] = {
        // 0000 0000 xxx, 0000 0001 001-110 and 0000 0010 xxx begin no code.
        {"B-1", Codes(S::AddressIncrementCodes()), Units(2026, 11)},
        {"B-2", Codes(S::MacroblockTypeCodes(MpegPictureCodingType::I)), Units(3, 2)},
        {"B-3", Codes(S::MacroblockTypeCodes(MpegPictureCodingType::P)), Units(63, 6)},
        {"B-4", Codes(S::MacroblockTypeCodes(MpegPictureCodingType::B)), Units(63, 6)},
        // Only 0000 0000 0 is left (the start of a start code).
        {"B-9", Codes(S::CodedBlockPatternCodes()), Units(511, 9)},
        {"B-10", Codes(S::MotionCodes()), Units(2024, 11)},
        {"B-11", Codes(S::DmvectorCodes()), Units(1, 0)},
        {"B-12", Codes(S::DcSizeCodes(false)), Units(1, 0)},
        {"B-13", Codes(S::DcSizeCodes(true)), Units(1, 0)},
        // Twelve zeros begin no code; B-15 also leaves six 12-bit and four 13-bit places of B-14 empty.
        {"B-14", b14, Units(4095, 12)},
        {"B-15", b15, Units(4087, 12)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KraftSum(c.codes), c.expected) << c.name;
    // 111 is the number of run-level pairs: 40 + 18 + 5 + 4 + 3 * 3 for runs 0 to 6, 10 * 2 for
    // runs 7 to 16 and 15 * 1 for runs 17 to 31.
    EXPECT_EQ(S::CoefficientCodes(0).size(), 111u);
    EXPECT_EQ(S::CoefficientCodes(1).size(), 111u);
}

TEST(MpegVideoLookupTables, BothCoefficientTablesHoldEveryRunLevelPairOnce)
{
    // Run 0: levels 1-40; run 1: 1-18; runs 2-6: 5, 4, 3, 3, 3; runs 7-16: 2; runs 17-31: 1.
    std::set<std::pair<int, int>> expected;
    const int maxLevel[32] = {40, 18, 5, 4, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                              1,  1,  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int run = 0; run < 32; ++run)
        for (int level = 1; level <= maxLevel[run]; ++level)
            expected.insert({run, level});
    for (int table = 0; table < 2; ++table) {
        // A failed insert reveals a pair listed twice, which the set comparison afterwards could
        // not show. That comparison in turn finds missing and extra pairs.
        std::set<std::pair<int, int>> seen;
        for (const MpegCoefficientCode& c : S::CoefficientCodes(table))
            EXPECT_TRUE(seen.insert({c.run, c.level}).second) << table << ": " << int(c.run) << "," << int(c.level);
        EXPECT_EQ(seen, expected) << "table " << table;
    }
}

TEST(MpegVideoLookupTables, EveryAddressIncrementCodeLooksUpAndNoIndexDecodesToZero)
{
    const auto codes = L::AddressIncrementCodes();
    const auto lengths = L::AddressIncrementLengths();
    std::mt19937 random(1);
    for (const MpegVlcCode& c : S::AddressIncrementCodes())
        for (int phase = 0; phase < 8; ++phase) {
            const uint32_t window = WindowAt({c.bits, c.length}, phase, random);
            // Only the code 1 starts with a set bit. Once it is handled here, the 11-bit index
            // below has a leading zero and stays under 1024.
            if (window >> 31) {
                EXPECT_EQ(c.value, 1);  // the one-bit code never reaches the table
                continue;
            }
            const int value = codes[window >> 21];
            EXPECT_EQ(value, c.value);
            // Lengths are indexed by the decoded value, not by the window, so a lookup takes two
            // steps: window to value, then value to bits consumed.
            EXPECT_EQ(lengths[size_t(value)], c.length);
        }
    int invalid = 0;
    for (uint8_t v : codes) {
        EXPECT_NE(v, 0);
        invalid += v == L::kInvalidAddressIncrement;
    }
    // Agrees with the Kraft sum of B-1: 2048 - 2026 = 22 free strings of 11 bits.
    EXPECT_EQ(invalid, 22);  // the 22 11-bit strings that begin no code, one index each
    EXPECT_EQ(lengths[34], 11);
    EXPECT_EQ(lengths[35], 11);
    // A start code's zeros fall into the table as "no code".
    EXPECT_EQ(codes[0], L::kInvalidAddressIncrement);
}

TEST(MpegVideoLookupTables, EveryCodedBlockPatternAndMotionCodeLooksUp)
{
    const auto cbp = L::CodedBlockPatternCodes();
    const auto cbpLengths = L::CodedBlockPatternLengths();
    const auto motion = L::MotionCodes();
    const auto motionLengths = L::MotionCodeLengths();
    std::mt19937 random(2);
    for (int phase = 0; phase < 8; ++phase) {
        for (const MpegVlcCode& c : S::CodedBlockPatternCodes()) {
            const uint32_t window = WindowAt({c.bits, c.length}, phase, random);
            // The code for pattern 0 is a real 9-bit code, yet its table entry is the invalid
            // value. Its length is still stored under index 0, which is why the next check needs
            // no exception.
            EXPECT_EQ(cbp[window >> 23], c.value == 0 ? L::kInvalidCodedBlockPattern : c.value) << c.value;
            EXPECT_EQ(cbpLengths[size_t(c.value)], c.length);
        }
        for (const MpegVlcCode& c : S::MotionCodes()) {
            const uint32_t window = WindowAt({c.bits, c.length}, phase, random);
            // Motion code 0 is the single bit 1 and is left out of the table, so here only its
            // leading bit is checked.
            if (c.value == 0) {
                EXPECT_EQ(window >> 31, 1u);
                continue;
            }
            // The first of the 11 bits is known to be 0 at this point, so the mask leaves a 10-bit
            // index. Entries are biased by 16 to keep them non-negative: -16 is stored as 0 and
            // +16 as 32. The lengths use the same biased index, so motionLengths[17] belongs to
            // motion code +1.
            const int value = motion[(window >> 21) & 1023];
            EXPECT_EQ(value - 16, c.value);
            EXPECT_EQ(motionLengths[size_t(value)], c.length);
        }
    }
    // 64 holds the invalid index 0000 0000 0 and the 4:2:2/4:4:4 code 0000 0000 1.
    int invalidCbp = 0;
    for (size_t i = 0; i < 512; ++i)
        invalidCbp += cbp[i] == L::kInvalidCodedBlockPattern;
    EXPECT_EQ(invalidCbp, 2);
    EXPECT_EQ(cbpLengths[0], 9);
    // Indices 0 to 23 (0000 000x xxx and 0000 0010 xxx after the leading 0) begin no motion code.
    for (size_t i = 0; i < 1024; ++i)
        EXPECT_EQ(motion[i] == L::kInvalidMotionCode, i < 24) << i;
    EXPECT_EQ(motionLengths[17], 3);
    EXPECT_EQ(motionLengths[32], 11);
}

TEST(MpegVideoLookupTables, EveryCoefficientCodeLooksUpToRunLevelAndLength)
{
    std::mt19937 random(3);
    for (int table = 0; table < 2; ++table) {
        const auto entries = L::CoefficientTable(table);
        for (int phase = 0; phase < 8; ++phase) {
            for (const MpegCoefficientCode& c : S::CoefficientCodes(table)) {
                // CoefficientIndex maps the full 32-bit window to a table position, so the tests
                // go through it instead of shifting the window themselves.
                const uint16_t e = entries[size_t(L::CoefficientIndex(WindowAt({c.bits, c.length}, phase, random)))];
                if (table == 0 && c.run == 0 && c.level == 1) {
                    EXPECT_EQ(e, L::kCoefficientRun0Level1);  // "11": sign in the third bit
                    continue;
                }
                // Ordinary entries lie below the escape marker. This has to hold before the fields
                // are unpacked, because a marker has no run, level and length to read, hence the
                // ASSERT that ends the test.
                ASSERT_LT(e, L::kCoefficientEscape) << table << ": " << int(c.run) << "," << int(c.level);
                // An entry packs the run in bits 0 to 4, the level in bits 5 to 10 and the length
                // without the sign bit from bit 11 up. Run 0, level 15, length 8 gives (8 << 11) |
                // (15 << 5) = 16864, whose fields unpack to 0, 15 and 8.
                EXPECT_EQ(e & 31, c.run);
                EXPECT_EQ((e >> 5) & 63, c.level);
                EXPECT_EQ(e >> 11, c.length);
            }
            auto entryOf = [&](const MpegVlcCode& c) {
                return entries[size_t(L::CoefficientIndex(WindowAt({c.bits, c.length}, phase, random)))];
            };
            EXPECT_EQ(entryOf(S::kCoefficientEscape), L::kCoefficientEscape);
            EXPECT_EQ(entryOf(table == 0 ? S::kEndOfBlockB14 : S::kEndOfBlockB15),
                      table == 0 ? L::kCoefficientEndOfBlock2 : L::kCoefficientEndOfBlock4);
        }
        // Group 12 holds twelve ones followed by t, which twelve or more zeros
        // also reach: "11" in B-14, run 0 level 15 (1111 1111) in B-15.
        const uint16_t ones = table == 0 ? L::kCoefficientRun0Level1 : uint16_t((8 << 11) | (15 << 5));
        // The first two windows start with twelve ones, the last two with twelve zeros. A window
        // of zeros therefore yields an ordinary-looking entry and not the invalid one, so a
        // decoder cannot detect it from the entry alone.
        for (uint32_t peek : {0xFFF80000u, 0xFFFFFFFFu, 0x00000000u, 0x00080000u})
            EXPECT_EQ(entries[size_t(L::CoefficientIndex(peek))], ones) << table << " " << peek;
    }
    // B-15's empty 12-bit places (B-14's codes of run 0 levels 8-11, 1-5 and 2-4).
    const auto b15 = L::CoefficientTable(1);
    // Shifting by 20 puts the 12-bit string at the top of the window, followed by zeros.
    for (uint32_t bits : {0x1Du, 0x18u, 0x13u, 0x10u, 0x1Bu, 0x14u})
        EXPECT_EQ(b15[size_t(L::CoefficientIndex(bits << 20))], L::kInvalidEntry) << bits;
}

TEST(MpegVideoLookupTables, DcSizeTablesDecodeEveryCodeByTheirRule)
{
    std::mt19937 random(4);
    for (bool chroma : {false, true}) {
        const MpegDcSizeTableValues d = L::DcSizeTable(chroma);
        EXPECT_EQ(d.codeWidth, chroma ? 10 : 9);
        for (const MpegVlcCode& c : S::DcSizeCodes(chroma)) {
            const uint32_t window = WindowAt({c.bits, c.length}, 5, random);
            // The top codeWidth bits hold the longest code, and the first three of them select a
            // size directly or give 9, which marks a code of leading ones that has to be counted.
            const uint32_t w = window >> (32 - d.codeWidth);
            const int prefixSize = d.sizeByPrefix[w >> (d.codeWidth - 3)];
            int size = prefixSize, consumed = 0;
            if (prefixSize == 9) {
                // Random bits after the code may continue a run of ones, so the count is capped at
                // codeWidth. Luma adds 2 to the count and chroma 1, through codeWidth % 2. Luma
                // 1110 has three ones, giving size 5 and 4 bits consumed.
                const int ones = std::min(std::countl_one(window), d.codeWidth);
                size = ones + 1 + d.codeWidth % 2;
                // The longest code is all ones with no closing zero, so nothing is added for it:
                // nine ones in luma give size 11 and 9 bits.
                consumed = ones + (ones < d.codeWidth ? 1 : 0);
            } else {
                consumed = d.codeLengthBySize[size_t(size)];
            }
            EXPECT_EQ(size, c.value) << (chroma ? "chroma " : "luma ") << c.value;
            EXPECT_EQ(consumed, c.length);
        }
    }
    const MpegDcSizeTableValues luma = L::DcSizeTable(false);
    // Index 4 is the prefix 100, which means size 0, so a 0 here is a valid size. Codes of two
    // bits fill two neighbouring places, such as 00 at indices 0 and 1.
    EXPECT_EQ((std::vector<int>(luma.sizeByPrefix.begin(), luma.sizeByPrefix.end())),
              (std::vector<int>{1, 1, 2, 2, 0, 3, 4, 9}));
}

TEST(MpegVideoLookupTables, ScansMatricesAndQuantiserScales)
{
    const auto scans = L::ScanTables();
    for (int s = 0; s < 2; ++s) {
        // The two scans lie back to back, zigzag first. 64 distinct values show that no position
        // is visited twice.
        std::set<int> raster(scans.begin() + 64 * s, scans.begin() + 64 * s + 64);
        EXPECT_EQ(raster.size(), 64u);
    }
    EXPECT_EQ(scans[1], 1);
    EXPECT_EQ(scans[2], 8);
    EXPECT_EQ(scans[64 + 1], 8);  // the alternate scan goes down the first column
    EXPECT_EQ(scans[64 + 4], 1);
    // Matrices come in zigzag order; under the alternate scan position p weights raster alt[p].
    std::array<uint8_t, 64> ramp;
    // Each weight is its own zigzag position plus one, so an output value tells which input it
    // came from.
    for (size_t k = 0; k < 64; ++k)
        ramp[k] = uint8_t(k + 1);
    const auto zig = L::WeightingMatrices(ramp, ramp, ramp, ramp, false);
    const auto alt = L::WeightingMatrices(ramp, ramp, ramp, ramp, true);
    for (size_t p = 0; p < 64; ++p) {
        EXPECT_EQ(zig[p], p + 1);
        const int raster = scans[64 + p];
        int zigzagPosition = 0;
        // Finds where the zigzag scan visits the same coefficient. For p = 1 the alternate scan is
        // at raster 8, which is zigzag position 2, so alt[1] must be 3. The loop has no bound and
        // relies on the zigzag scan containing that raster position.
        while (scans[size_t(zigzagPosition)] != raster)
            ++zigzagPosition;
        EXPECT_EQ(alt[p], zigzagPosition + 1);
        // The fourth matrix starts at 192 and is reordered like the first.
        EXPECT_EQ(alt[192 + p], alt[p]);
    }
    EXPECT_EQ(L::DefaultIntraMatrixZigzag()[0], 8);
    EXPECT_EQ(L::DefaultIntraMatrixZigzag()[63], 83);
    const auto q = L::QuantiserScaleTable();
    // The first 32 entries are the linear scale, twice the code. The next 32 are the non-linear
    // scale, indexed by 32 + code.
    EXPECT_EQ(q[0], 0);
    EXPECT_EQ(q[1], 2);
    EXPECT_EQ(q[31], 62);
    EXPECT_EQ(q[32 + 1], 1);
    EXPECT_EQ(q[32 + 9], 10);
    EXPECT_EQ(q[32 + 31], 112);
}

TEST(MpegVideoLookupTables, IdctConstantsHoldTheWeightsOfTheCosineFormula)
{
    const MpegIdctConstantValues c = L::IdctConstants();
    // The tangents and the cosine are scaled by 65536: tan(pi/16) gives 13036. tan(3*pi/16) and
    // cos(pi/4) would be 43790 and 46341, too large for a signed 16-bit lane, so 65536 is
    // subtracted, leaving -21746 and -19195. Code that multiplies by them has to add the operand
    // back.
    EXPECT_EQ(c.tan1[0], 13036);
    EXPECT_EQ(c.tan2[7], 27146);
    EXPECT_EQ(c.tan3MinusOne[3], -21746);
    EXPECT_EQ(c.cos4MinusOne[5], -19195);
    // Weights of row table 0 are 16384 * sqrt(2) * cos(k*pi/16): k = 1 gives 22725, k = 2 gives
    // 21407 and k = 4 gives 16384.
    const int16_t table0[4][8] = {
        {16384, 21407, 16384, 8867, -16384, 21407, 16384, -8867},
        {16384, -8867, 16384, -21407, 16384, 8867, -16384, -21407},
        {22725, 19266, 19266, -4520, 4520, 19266, 19266, -22725},
        {12873, -22725, 4520, -12873, 12873, 4520, -22725, -12873},
    };
    for (int v = 0; v < 4; ++v)
        for (int lane = 0; lane < 8; ++lane)
            EXPECT_EQ(c.rowTables[0][v][lane], table0[v][lane]) << v << "," << lane;
    int largest = 0;
    for (const auto& t : c.rowTables)
        for (const auto& v : t)
            for (int16_t w : v)
                largest = std::max(largest, std::abs(int(w)));
    // The largest weight is 22725 * sqrt(2) * cos(pi/16), about 31521, which still fits a signed
    // 16-bit lane.
    EXPECT_EQ(largest, 31521);
    const int rounders[8] = {65536, 5120, 4096, 3072, 2048, 1024, 1024, 1024};
    for (int r = 0; r < 8; ++r)
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(c.rowRounders[r][lane], rounders[r]);
    // Aligned 16-byte vector loads fault on other addresses, so the type has to carry this
    // alignment even for a local object.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&c) % 16, 0u);
}

// Looks a mode string up the way the kernels do: the first 9 bits of a 16-bit window.
uint16_t LookUpMode(const std::vector<uint16_t>& table, uint32_t bits, int length, int phase, std::mt19937& random)
{
    CKernelBitWriter writer;
    writer.PutBits(random() & ((1u << phase) - 1), phase);
    writer.PutBits(bits, length);
    writer.PutBits(random(), 16);
    writer.PutBits(0, 32);
    // Dropping 7 of the 16 bits leaves the 9-bit index. A shorter string is followed by random
    // bits here, so its entry must be repeated for every possible continuation.
    return table[size_t(KernelBitWindow16(writer.Bytes().data(), phase) >> 7)];
}

TEST(MpegVideoLookupTables, EveryModeStringLooksUpToItsEntryAndLength)
{
    std::mt19937 random(5);
    for (MpegPictureCodingType type : {MpegPictureCodingType::I, MpegPictureCodingType::P, MpegPictureCodingType::B})
        for (int structure = 1; structure <= 3; ++structure)
            for (bool fpfd : {false, true}) {
                // Both table kinds are built for each mix of picture type, structure and flag, 36
                // tables in all. Structure 3 is a frame picture, 1 and 2 are the fields.
                const MpegModeTableOptions options{type, structure, fpfd};
                for (bool qv : {false, true}) {
                    const auto strings = qv ? M::QvMpeg1Strings(options) : M::Mpeg2Strings(options);
                    const auto table = qv ? M::QvMpeg1Table(options) : M::Mpeg2Table(options);
                    std::vector<Code> codes;
                    for (const MpegModeString& s : strings) {
                        codes.push_back({s.bits, s.length});
                        // The top four bits of an entry hold the length of the whole mode string,
                        // so one lookup also tells how far to advance.
                        EXPECT_EQ(s.entry >> 12, s.length);
                        for (int phase = 0; phase < 8; phase += 3)
                            EXPECT_EQ(LookUpMode(table, s.bits, s.length, phase, random), s.entry);
                    }
                    // An upper bound is enough here, as some strings are reserved and begin no
                    // entry.
                    EXPECT_LE(KraftSum(codes), Units(1, 0));
                    // Every index no string begins holds 0xFFFF.
                    size_t covered = 0;
                    for (const MpegModeString& s : strings)
                        covered += size_t(1) << (9 - s.length);
                    size_t invalid = 0;
                    for (uint16_t e : table)
                        invalid += e == M::kInvalid;
                    // A string of n bits owns 2^(9-n) indices, 64 for n = 3. Owned and invalid
                    // places must add up to 512, so a gap left unmarked or a valid place marked
                    // invalid shows up.
                    EXPECT_EQ(covered + invalid, 512u);
                }
            }
}

TEST(MpegVideoLookupTables, PFrameModeExamples)
{
    // P frame picture, frame_pred_frame_dct 0: Table B-3 code, motion type, dct_type.
    const auto table = M::Mpeg2Table({MpegPictureCodingType::P, 3, false});
    // Reads a string of 0 and 1, with spaces only separating the syntax elements, and left-aligns
    // it in the 9-bit index. "1 10 0" becomes 1100 and then 0b110000000. Texts of more than 9
    // digits would make the shift negative.
    auto at = [&](const char* text) {
        uint32_t bits = 0;
        int length = 0;
        for (const char* c = text; *c; ++c)
            if (*c != ' ') {
                bits = (bits << 1) | uint32_t(*c - '0');
                ++length;
            }
        return table[size_t(bits << (9 - length))];
    };
    using namespace M;
    EXPECT_EQ(at("1 10 0"), kMotionForward | kPattern | (4 << kLengthShift));
    EXPECT_EQ(at("1 01 1"), kMotionForward | kPattern | (kField << kPredictionKindShift) | kTwoVectors |
                                kFieldFormat | kFieldSelect | kFieldDct | (4 << kLengthShift));
    // Without motion compensation no motion type is sent, so the dct_type bit follows the
    // macroblock type directly. The case below has motion but no coded blocks, so there the
    // dct_type is absent instead.
    EXPECT_EQ(at("01 0"), kPattern | (3 << kLengthShift));
    EXPECT_EQ(at("001 10"), kMotionForward | (5 << kLengthShift));
    EXPECT_EQ(at("00011 1"), kIntra | kFieldDct | (6 << kLengthShift));
    // Motion type 00 is reserved, so both values of the dct_type bit behind it must be invalid.
    EXPECT_EQ(at("1 00 0"), kInvalid);
    EXPECT_EQ(at("1 00 1"), kInvalid);
    EXPECT_EQ(at("1 11 0"), kMotionForward | kPattern | (kDualPrimeKind << kPredictionKindShift) | kFieldFormat |
                                kDualPrime | (4 << kLengthShift));
    // Field pictures: intra entries carry the concealment vector's field select; 16x8 has two vectors.
    const auto field = M::Mpeg2Table({MpegPictureCodingType::P, 1, true});
    EXPECT_EQ(field[0b000110000], kIntra | kFieldFormat | kFieldSelect | (5 << kLengthShift));
    EXPECT_EQ(field[0b110000000], kMotionForward | kPattern | (k16x8 << kPredictionKindShift) | kTwoVectors |
                                      kFieldFormat | kFieldSelect | (3 << kLengthShift));
    // Field pictures send no dct_type, so the string is just 01. Unlike the frame picture's "01
    // 0", the entry names field prediction even though no vector is sent.
    EXPECT_EQ(field[0b010000000], kPattern | (kField << kPredictionKindShift) | (2 << kLengthShift));
    // No dual prime in B pictures.
    const auto b = M::Mpeg2Table({MpegPictureCodingType::B, 3, false});
    // The literal has ten digits; the shift brings it to the 9-bit index 0b101100000.
    EXPECT_EQ(b[0b1011000000 >> 1], kInvalid);  // 10 (forward+backward) then motion type 11
}

TEST(MpegVideoLookupTables, QvMpeg1EntriesFoldDctTypeIntoTheCodeLength)
{
    using namespace M;
    const auto mpeg1 = M::QvMpeg1Table({MpegPictureCodingType::P, 3, true});
    // With frame_pred_frame_dct set, neither motion type nor dct_type is sent, so the macroblock
    // type alone makes up the string and its length.
    EXPECT_EQ(mpeg1[0b100000000], kMotionForward | kPattern | (1 << kLengthShift));
    EXPECT_EQ(mpeg1[0b000001000], kQuant | kIntra | (6 << kLengthShift));
    EXPECT_EQ(mpeg1[0], kInvalid);
    // An interlaced MPEG-2 frame: dct_type 1 picks the second block list, the frame motion type is folded.
    const auto interlaced = M::QvMpeg1Table({MpegPictureCodingType::P, 3, false});
    // The index reads 1, 10, 1: macroblock type, frame motion, dct_type 1. The length of 4 covers
    // all three, so the motion type needs no flag of its own.
    EXPECT_EQ(interlaced[0b110100000], kMotionForward | kPattern | kQvMpeg1BlockList1 | (4 << kLengthShift));
    EXPECT_EQ(interlaced[0b101000000], kInvalid);  // field motion: not decodable by these kernels
    const auto intra = M::QvMpeg1Table({MpegPictureCodingType::I, 3, false});
    EXPECT_EQ(intra[0b110000000], kIntra | kQvMpeg1BlockList1 | (2 << kLengthShift));
    EXPECT_EQ(intra[0b011000000], kQuant | kIntra | kQvMpeg1BlockList1 | (3 << kLengthShift));
    const auto fieldIntra = M::QvMpeg1Table({MpegPictureCodingType::I, 2, true});
    // A field picture has no dct_type bit, so the length stays 1; for structure 2 the entry
    // carries the field select flag.
    EXPECT_EQ(fieldIntra[0b100000000], kIntra | kQvMpeg1FieldSelect | (1 << kLengthShift));
}

}  // namespace
