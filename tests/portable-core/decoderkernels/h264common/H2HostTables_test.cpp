// The host's tables in the kernels' layouts: the CAVLC code sets and their
// lookups, the type words, trees, scans, QP and CABAC tables, the shuffle
// masks and the dequantisation scales with the scaling-list fall-backs.
#include "tests/support/decoderkernels/h264host/CH2HostCabacTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostIntraShuffleTable.h"
#include "tests/support/decoderkernels/h264host/CH2HostLevelScaleTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostScalingMatrices.h"
#include "tests/support/decoderkernels/h264host/CH2HostVlcTables.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Code = CH2HostVlcTables::Code;

// The kernels' leading-run lookup on a 32-bit window: L equal first bits up
// to cap, then the window of `bits` bits that begins at the run's last bit.
int RunLookupIndex(uint32_t window, int cap, int bits)
{
    // The run is counted from the top bit, whichever value it has, so runs of ones and runs of
    // zeros share a row. With cap 14 and 6 bits, 00011 followed by zeros gives run 3, column
    // 011000b = 24 and index 2 x 64 + 24 = 152.
    const uint32_t first = window >> 31;
    int run = 1;
    // The cap stops an unbroken window in the last row and keeps the shift by 31 - run from going
    // negative. An all-zero window with cap 14 ends at run 14, index 13 x 64.
    while (run < cap && ((window >> (31 - run)) & 1) == first)
        ++run;
    // The shift drops the run but for its last bit, so the column's top bit still tells a run of
    // ones from a run of zeros.
    const uint32_t column = (window << (run - 1)) >> (32 - bits);
    return (run - 1) * (1 << bits) + int(column);
}

// Code words followed by a few patterns of later bits.
std::vector<uint32_t> WindowsOf(const Code& code, std::mt19937& random)
{
    std::vector<uint32_t> windows;
    // The code is aligned to the top of the window, where the lookups read it. The length has to
    // be at least 1, since a shift by 32 is undefined; the same holds for the mask below, which
    // therefore treats length 32 apart.
    const uint32_t head = code.bits << (32 - code.length);
    const uint32_t tailMask = code.length == 32 ? 0 : (0xFFFFFFFFu >> code.length);
    // The bits after a code belong to the next syntax element and must not change the entry found.
    // Zeros, ones, alternating bits and two random tails show whether table cells covered by one
    // code were left unfilled.
    for (uint32_t tail : {0u, 0xFFFFFFFFu, uint32_t(random()), uint32_t(random()), 0x55555555u})
        windows.push_back(head | (tail & tailMask));
    return windows;
}

// One code set with the name that a failing check prints and the sum its code lengths must reach.
struct CodeSet {
    std::string name;
    std::vector<Code> codes;
    // 2^32 x the Kraft sum: the all-zero words of some sets begin no code.
    uint64_t kraft32;
};

std::vector<CodeSet> AllCodeSets()
{
    // A complete prefix code covers all 2^32 windows; each term taken off is the share of windows
    // that begin with an unused word. For 8 <= nC, 62 six-bit codes leave 2 of 64 words, which is
    // one >> 5.
    const uint64_t one = uint64_t(1) << 32;
    std::vector<CodeSet> sets = {
        {"coeff_token 0 <= nC < 2", CH2HostVlcTables::CoeffToken(0), one - (one >> 15)},
        {"coeff_token 2 <= nC < 4", CH2HostVlcTables::CoeffToken(1), one - (one >> 13)},
        {"coeff_token 4 <= nC < 8", CH2HostVlcTables::CoeffToken(2), one - (one >> 10)},
        {"coeff_token 8 <= nC", CH2HostVlcTables::CoeffToken(3), one - (one >> 5)},
        {"coeff_token chroma DC", CH2HostVlcTables::CoeffToken(4), one},
        {"run_before zerosLeft > 6", CH2HostVlcTables::RunBefore(7), one - (one >> 11)},
    };
    // TotalCoeff 1 is the one total_zeros set here that leaves words unused, 2^23 windows; the
    // others must be complete.
    for (int tc = 1; tc <= 15; ++tc)
        sets.push_back({"total_zeros TotalCoeff " + std::to_string(tc), CH2HostVlcTables::TotalZeros4x4(tc),
                        tc == 1 ? one - (one >> 9) : one});
    for (int tc = 1; tc <= 3; ++tc)
        sets.push_back({"chroma DC total_zeros TotalCoeff " + std::to_string(tc),
                        CH2HostVlcTables::TotalZerosChromaDc(tc), one});
    // Index 7 of RunBefore, listed above, stands for any zerosLeft over 6, so the loop ends at 6.
    for (int zl = 1; zl <= 6; ++zl)
        sets.push_back({"run_before zerosLeft " + std::to_string(zl), CH2HostVlcTables::RunBefore(zl), one});
    return sets;
}

TEST(H2HostVlcCodes, EverySetIsPrefixFreeWithItsKraftSum)
{
    for (const CodeSet& set : AllCodeSets()) {
        SCOPED_TRACE(set.name);
        // The sum needs 64 bits, since a complete set reaches 2^32 exactly, one more than 32 bits
        // can hold. A code of length L adds the 2^(32 - L) windows that begin with it.
        uint64_t kraft = 0;
        for (const Code& a : set.codes) {
            // The length is asserted before it is used as a shift count, so a bad entry ends the
            // test instead of causing an undefined shift.
            ASSERT_GE(a.length, 1);
            ASSERT_LE(a.length, 16);
            kraft += uint64_t(1) << (32 - a.length);
            for (const Code& b : set.codes) {
                // A pair of unequal lengths is compared once, from the side of the shorter code.
                // Codes of equal length are compared from both sides with a shift of 0, which also
                // catches a repeated code word.
                if (&a == &b || a.length > b.length)
                    continue;
                EXPECT_NE(b.bits >> (b.length - a.length), a.bits) << "a code is a prefix of another";
            }
        }
        // Freedom from prefixes alone would not notice a lost code or one that is too long; the
        // exact sum does.
        EXPECT_EQ(kraft, set.kraft32);
    }
}

TEST(H2HostVlcCodes, CoeffTokenSetsHoldEveryPair)
{
    // TotalCoeff 0..16 with TrailingOnes 0..min(3, TotalCoeff); chroma DC up to 4.
    for (int tableClass = 0; tableClass <= 4; ++tableClass) {
        // The first of a pair is TotalCoeff, held in value, and the second TrailingOnes, held in
        // value2. An insert that reports false means two codes carry the same pair.
        std::set<std::pair<int, int>> pairs;
        for (const Code& code : CH2HostVlcTables::CoeffToken(tableClass))
            EXPECT_TRUE(pairs.insert({code.value, code.value2}).second);
        const int maxTotal = tableClass == 4 ? 4 : 16;
        for (int tc = 0; tc <= maxTotal; ++tc)
            for (int t1 = 0; t1 <= std::min(3, tc); ++t1)
                EXPECT_EQ(pairs.count({tc, t1}), 1u) << tableClass << " " << tc << " " << t1;
        // The size rules out pairs beyond the expected ones: 1 + 2 + 3 for totals 0 to 2 and 4 for
        // each larger total give 6 + 14 x 4 = 62, or 6 + 2 x 4 = 14 for chroma DC.
        EXPECT_EQ(pairs.size(), size_t(tableClass == 4 ? 14 : 62));
    }
}

TEST(H2HostVlcLookups, EveryCodeRoundTripsThroughItsLookup)
{
    const CH2HostDecodeTables tables;
    const H2DecodeTables& t = tables.Tables();
    // The fixed seed makes the random tails, and so any failure, repeat from run to run.
    std::mt19937 random(56);

    // coeff_token: the pointer of each nC, its 14 x 64 leading-run lookup.
    for (int nC = -1; nC <= 16; ++nC) {
        // Slot 0 belongs to nC -1, chroma DC, and slots 1 to 9 to nC 0 to 8; a larger nC shares
        // slot 9.
        const H2CoeffTokenTable* lookup = t.mCoeffTokenTables[nC < 0 ? 0 : 1 + std::min(nC, 8)];
        // The addresses are compared, not the contents: the pointer must lead into this very
        // object's table for the class of nC.
        ASSERT_EQ(lookup, &tables.CoeffTokenTable(CH2HostVlcTables::CoeffTokenClass(nC)));
        for (const Code& code : CH2HostVlcTables::CoeffToken(CH2HostVlcTables::CoeffTokenClass(nC)))
            for (uint32_t window : WindowsOf(code, random)) {
                // An entry packs length - 1 in bits 0 to 3, TotalCoeff in bits 4 to 8 and
                // TrailingOnes in bits 9 and 10. Storing length - 1 lets 16 bits fit in four: a
                // 16-bit code for the pair (16, 3) is 15 + (16 << 4) + (3 << 9) = 1807.
                const uint16_t entry = (&lookup->mEntries[0][0])[RunLookupIndex(window, 14, 6)];
                ASSERT_EQ((entry & 15) + 1, code.length) << "nC " << nC << " code " << code.bits;
                ASSERT_EQ((entry >> 4) & 31, code.value);
                ASSERT_EQ((entry >> 9) & 3, code.value2);
            }
    }
    // total_zeros, TotalCoeff 1..10 by leading run, 11..15 and chroma DC directly.
    for (int tc = 1; tc <= 15; ++tc)
        for (const Code& code : CH2HostVlcTables::TotalZeros4x4(tc))
            for (uint32_t window : WindowsOf(code, random)) {
                // The two forms differ in their high nibble: the run lookup stores length - 1 and
                // the direct one the length itself. The direct form reads four bits, so its codes
                // for TotalCoeff 11 to 15 may not be longer than that.
                const uint8_t entry = tc <= 10 ? (&t.mTotalZerosRun[tc - 1][0][0])[RunLookupIndex(window, 8, 4)]
                                               : t.mTotalZerosDirect[tc - 11][window >> 28];
                ASSERT_EQ(entry & 15, code.value) << "TotalCoeff " << tc;
                ASSERT_EQ((entry >> 4) + (tc <= 10 ? 1 : 0), code.length) << "TotalCoeff " << tc;
            }
    for (int tc = 1; tc <= 3; ++tc)
        for (const Code& code : CH2HostVlcTables::TotalZerosChromaDc(tc))
            for (uint32_t window : WindowsOf(code, random)) {
                // Three bits select one of eight cells. The value sits in the low nibble and the
                // length, not reduced by one, in the high nibble.
                const uint8_t entry = t.mTotalZerosChromaDc[tc - 1][window >> 29];
                ASSERT_EQ(entry & 15, code.value);
                ASSERT_EQ(entry >> 4, code.length);
            }
    // run_before, zerosLeft 1..6 directly, above 6 by leading run.
    for (int zl = 1; zl <= 7; ++zl)
        for (const Code& code : CH2HostVlcTables::RunBefore(zl))
            for (uint32_t window : WindowsOf(code, random)) {
                // Ten zeros and a one, the 11-bit code for run 14, reach the cap of 10 and read
                // column 01x, so the index is 9 x 8 + 2 or + 3. The entry there holds 14 in its
                // low nibble and 11 - 1 = 10 in its high nibble.
                const uint8_t entry = zl <= 6 ? t.mRunBeforeDirect[zl - 1][window >> 29]
                                              : (&t.mRunBeforeRun[0][0])[RunLookupIndex(window, 10, 3)];
                ASSERT_EQ(entry & 15, code.value) << "zerosLeft " << zl;
                ASSERT_EQ((entry >> 4) + (zl > 6 ? 1 : 0), code.length);
            }
}

TEST(H2HostVlcLookups, BitsThatBeginNoCodeAreRejected)
{
    const CH2HostDecodeTables tables;
    const H2DecodeTables& t = tables.Tables();
    // Fifteen zeros begin no coeff_token of nC 0..1; the entry's TotalCoeff 31
    // exceeds every block's maximum.
    EXPECT_EQ((tables.CoeffTokenTable(0).mEntries[13][RunLookupIndex(0, 14, 6) & 63] >> 4) & 31, 31);
    // The all-zero window falls in row 13, column 0, and slot 1 is the one for nC 0, so this reads
    // the same cell as above through the kernels' pointer and compares the whole entry.
    EXPECT_EQ(t.mCoeffTokenTables[1]->mEntries[13][0], kH2CoeffTokenNoCode);
    // Nine zeros begin no total_zeros code of TotalCoeff 1; eleven no run_before.
    EXPECT_EQ((&t.mTotalZerosRun[0][0][0])[RunLookupIndex(0, 8, 4)], 0xFF);
    // 0xFF cannot be mistaken for a code: its high nibble would mean 16 bits, while the longest
    // codes of these two lookups have 9 and 11.
    EXPECT_EQ((&t.mRunBeforeRun[0][0])[RunLookupIndex(0, 10, 3)], 0xFF);
}

uint32_t Bits(std::initializer_list<int> bits)
{
    // Positions must lie in 0 to 31, and a repeated one changes nothing. Bits({4, 6}) is 0x50.
    uint32_t word = 0;
    for (int bit : bits)
        word |= 1u << bit;
    return word;
}

TEST(H2HostTypeWords, WordsFollowTheTypeTables)
{
    // In the inter words bits 4 and 5 mark list 0 and list 1 for the first partition, with bit 6
    // beside them; bits 7, 8 and 9 do the same for the second. Bits 19 and 20 give the shape: both
    // for an undivided block, 19 alone for 8x16, 20 alone for 16x8 and neither for 4x4.
    // Sub-macroblock shapes follow the same pattern.
    const struct {
        int infoIndex;
        uint32_t word;
        const char* type;
    } cases[] = {
        {0, Bits({24, 28, 29}), "B_Direct_16x16"},
        {1, Bits({4, 6, 19, 20}), "B_L0_16x16"},
        {3, Bits({4, 5, 6, 19, 20}), "B_Bi_16x16"},
        {9, Bits({4, 6, 8, 9, 19}), "B_L0_L1_8x16"},
        {14, Bits({5, 6, 7, 8, 9, 20}), "B_L1_Bi_16x8"},
        {21, Bits({4, 5, 6, 7, 8, 9, 19}), "B_Bi_Bi_8x16"},
        {22, Bits({18}), "B_8x8"},
        {23, Bits({10, 11, 29}), "I_NxN"},
        {24, Bits({10, 5}), "I_16x16_0_0_0"},
        {47, Bits({10, 5, 12, 14, 15, 16}), "I_16x16_3_2_1"},
        {30, Bits({10, 5, 13, 16}), "I_16x16_2_1_0"},
        {48, Bits({10, 28}), "I_PCM"},
        {49, Bits({4, 6, 19, 20}), "P_L0_16x16"},
        {50, Bits({4, 6, 7, 9, 20}), "P_L0_L0_16x8"},
        {51, Bits({4, 6, 7, 9, 19}), "P_L0_L0_8x16"},
        {52, Bits({18}), "P_8x8"},
        {53, Bits({17, 18}), "P_8x8ref0"},
        {54, 0, "unused"},
        {55, Bits({4, 6, 19, 20}), "P_Skip"},
        {56, Bits({24, 28, 29}), "B_Skip"},
        {57, Bits({4, 6, 19, 20}), "P_L0_8x8"},
        {58, Bits({4, 6, 20}), "P_L0_8x4"},
        {59, Bits({4, 6, 19}), "P_L0_4x8"},
        {60, Bits({4, 6}), "P_L0_4x4"},
        {61, Bits({24}), "B_Direct_8x8"},
        {64, Bits({4, 5, 6, 19, 20}), "B_Bi_8x8"},
        {67, Bits({5, 6, 20}), "B_L1_8x4"},
        {70, Bits({4, 5, 6, 19}), "B_Bi_4x8"},
        {73, Bits({4, 5, 6}), "B_Bi_4x4"},
    };
    const CH2HostDecodeTables tables;
    for (const auto& c : cases)
        EXPECT_EQ(tables.Tables().mMbTypeInfo[c.infoIndex], c.word) << c.type;
}

TEST(H2HostTypeWords, CodedBlockPatternMapsAreBijections)
{
    const CH2HostDecodeTables tables;
    const uint8_t* map = tables.Tables().mCbpMap;
    // The first 48 bytes serve inter and the next 48 intra macroblocks. Since the bytes are
    // unsigned, 48 different values with a maximum of 47 can only be the numbers 0 to 47, each
    // once.
    for (int half = 0; half < 2; ++half) {
        std::set<int> values(map + 48 * half, map + 48 * half + 48);
        EXPECT_EQ(values.size(), 48u);
        EXPECT_EQ(*values.rbegin(), 47);
    }
    EXPECT_EQ(map[0], 0);        // inter codeNum 0: nothing coded
    EXPECT_EQ(map[48 + 0], 47);  // intra codeNum 0: everything coded
    EXPECT_EQ(map[48 + 3], 0);
    EXPECT_EQ(map[12], 47);
}

int Walk(const uint8_t* tree, size_t size, const std::string& bins)
{
    // The tree is stored as an array: the root is node 1 and bin b leads from node n to 2n + b. A
    // cell holds value + 1, so that 0 can mean an inner node. The result is -2 when the path
    // leaves the array and -1 when the bins end before a leaf.
    size_t node = 1;
    for (char bin : bins) {
        node = 2 * node + size_t(bin == '1');
        if (node >= size)
            return -2;
        // The walk stops at the first leaf and ignores later bins, which lets callers pass strings
        // longer than the code.
        if (tree[node] != 0)
            return tree[node] - 1;
    }
    return -1;
}

TEST(H2HostTrees, NodesHoldTheBinStringsValues)
{
    const CH2HostDecodeTables tables;
    const H2DecodeTables& t = tables.Tables();
    // A node number is a leading 1 followed by the bins read so far, and the entry is the value
    // plus one. Node 12 is 1100b, so the bins 100 give entry 2, value 1.
    const struct {
        const uint8_t* tree;
        int node;
        int entry;
    } nodes[] = {
        {t.mMbTypeTreeB, 2, 1},    {t.mMbTypeTreeB, 12, 2},   {t.mMbTypeTreeB, 112, 4},  {t.mMbTypeTreeB, 126, 12},
        {t.mMbTypeTreeB, 240, 13}, {t.mMbTypeTreeB, 127, 23}, {t.mMbTypeTreeB, 125, 24}, {t.mSubMbTypeTreeB, 2, 1},
        {t.mSubMbTypeTreeB, 12, 2}, {t.mSubMbTypeTreeB, 56, 4}, {t.mSubMbTypeTreeB, 120, 8}, {t.mSubMbTypeTreeB, 62, 12},
        {t.mSubMbTypeTreeB, 63, 13}, {t.mMbTypeTreeP, 8, 1},  {t.mMbTypeTreeP, 11, 2},   {t.mMbTypeTreeP, 10, 3},
        {t.mMbTypeTreeP, 9, 4},    {t.mMbTypeTreeP, 3, 6},    {t.mSubMbTypeTreeP, 3, 1}, {t.mSubMbTypeTreeP, 4, 2},
        {t.mSubMbTypeTreeP, 11, 3}, {t.mSubMbTypeTreeP, 10, 4}, {t.mMbTypeTreeI, 2, 1},  {t.mMbTypeTreeI, 7, 26},
    };
    for (const auto& n : nodes)
        EXPECT_EQ(n.tree[n.node], n.entry) << "node " << n.node;
}

TEST(H2HostTrees, EveryBinStringReachesItsValueWithinItsBins)
{
    const CH2HostDecodeTables tables;
    const H2DecodeTables& t = tables.Tables();
    // The sizes come from sizeof, which equals the number of nodes because the cells are bytes.
    // The bin strings are indexed by value, and the last field counts the values that have a
    // string.
    const struct {
        const uint8_t* tree;
        size_t size;
        std::vector<std::string_view> bins;
        size_t maxBins;
        int values;
    } trees[] = {
        {t.mMbTypeTreeI, sizeof t.mMbTypeTreeI, CH2HostDecodeTables::MbTypeBinsI(), 7, 26},
        {t.mMbTypeTreeP, sizeof t.mMbTypeTreeP, CH2HostDecodeTables::MbTypeBinsP(), 3, 5},
        {t.mSubMbTypeTreeP, sizeof t.mSubMbTypeTreeP, CH2HostDecodeTables::SubMbTypeBinsP(), 3, 4},
        {t.mMbTypeTreeB, sizeof t.mMbTypeTreeB, CH2HostDecodeTables::MbTypeBinsB(), 7, 24},
        {t.mSubMbTypeTreeB, sizeof t.mSubMbTypeTreeB, CH2HostDecodeTables::SubMbTypeBinsB(), 6, 13},
    };
    for (const auto& tree : trees) {
        int leaves = 0;
        for (size_t value = 0; value < tree.bins.size(); ++value) {
            // A value without a bin string keeps its place in the vector as an empty string, so
            // that the index stays the value. In the P macroblock tree values 0 to 3 and 5 have
            // leaves and 4 has none.
            if (tree.bins[value].empty())
                continue;
            ++leaves;
            EXPECT_LE(tree.bins[value].size(), tree.maxBins);
            EXPECT_EQ(Walk(tree.tree, tree.size, std::string(tree.bins[value])), int(value)) << tree.bins[value];
        }
        EXPECT_EQ(leaves, tree.values);
        // Every string of the largest length ends at a leaf inside the table.
        for (uint32_t pattern = 0; pattern < (1u << tree.maxBins); ++pattern) {
            // The pattern is spelled from its highest bit, so the string's first character is the
            // first bin decoded.
            std::string bins;
            for (size_t i = 0; i < tree.maxBins; ++i)
                bins += ((pattern >> (tree.maxBins - 1 - i)) & 1) ? '1' : '0';
            // Whatever bins the decoder produces, the walk must end within maxBins steps. A
            // negative result would mean a gap in the tree or a step past its end.
            EXPECT_GE(Walk(tree.tree, tree.size, bins), 0) << bins;
        }
    }
}

TEST(H2HostScans, MapsPlaceScanPositionsInTheBufferLayout)
{
    const CH2HostDecodeTables tables;
    const H2DecodeTables& t = tables.Tables();
    // Zig-zag position 2 is row 1, column 0: column-major 1 in the DC matrix,
    // 2 (left block) and 3 (right block) in an interleaved pair.
    EXPECT_EQ(t.mScanMapLumaDc[0][2], 1);
    // The middle index 0 or 1 picks the left or right block of the pair. A coefficient goes to 2 x
    // (4 x column + row) + block, so row 1, column 0 gives 2 and 3, and row 0, column 1 gives 8.
    EXPECT_EQ(t.mScanMap4x4[0][0][2], 2);
    EXPECT_EQ(t.mScanMap4x4[0][1][2], 3);
    EXPECT_EQ(t.mScanMap4x4[0][0][1], 8);  // row 0, column 1
    // Field scan position 1 is row 1, column 0.
    EXPECT_EQ(t.mScanMapLumaDc[1][1], 1);
    // Field scan position 2 is row 0, column 1, the place that the frame scan reaches at position
    // 1.
    EXPECT_EQ(t.mScanMap4x4[1][0][2], 8);
    // The interleaved parts of an 8x8 block: coefficient 4k + i of the scan.
    EXPECT_EQ(t.mScanMap4x4[0][2][1], CH2HostDecodeTables::kZigZag8x8[4]);
    // Middle indices 2 to 5 stand for the four interleaved parts. Index 5 is part 3, so its
    // position 15 is coefficient 4 x 15 + 3 = 63.
    EXPECT_EQ(t.mScanMap4x4[1][5][15], CH2HostDecodeTables::kField8x8[63]);
    // Cb and Cr share eight places without overlap: in each group of four, the first two are Cb
    // and the last two Cr.
    const uint8_t cb[4] = {0, 1, 4, 5};
    const uint8_t cr[4] = {2, 3, 6, 7};
    EXPECT_TRUE(std::equal(cb, cb + 4, t.mScanMapChromaDc[0]));
    EXPECT_TRUE(std::equal(cr, cr + 4, t.mScanMapChromaDc[1]));
    for (int f = 0; f < 2; ++f) {
        // Two scan positions with the same target would overwrite one coefficient and leave
        // another place unfilled, so the targets must all differ.
        std::set<int> seen(t.mScanMap8x8[f], t.mScanMap8x8[f] + 64);
        EXPECT_EQ(seen.size(), 64u);
        std::set<int> dc(t.mScanMapLumaDc[f], t.mScanMapLumaDc[f] + 16);
        EXPECT_EQ(dc.size(), 16u);
    }
    // 8x8 context increments: frame position 62 significance 12, last 8;
    // field position 0.
    EXPECT_EQ(t.mSigLastMap8x8[0][62], 0x8C);
    EXPECT_EQ(t.mSigLastMap8x8[1][0], 0x00);
    EXPECT_EQ(t.mSigLastMap8x8[1][14], 0x14);
}

TEST(H2HostQp, ChromaQpTableCoversMinus12To63)
{
    const CH2HostDecodeTables tables;
    const uint8_t* qpc = tables.Tables().mChromaQpTable;
    // The input n is the luma QP plus the chroma offset, 0 to 51 plus -12 to 12, and the table is
    // read at n + 12. Negative n gives 0, values up to 29 map to themselves, 30 is the first that
    // does not, and from 51 on the result stays 39.
    const struct {
        int n, qpc;
    } cases[] = {{-12, 0}, {-1, 0}, {0, 0}, {29, 29}, {30, 29}, {34, 32}, {39, 35}, {44, 37}, {45, 38}, {51, 39}, {63, 39}};
    for (const auto& c : cases)
        EXPECT_EQ(qpc[c.n + 12], c.qpc) << "n = " << c.n;
}

TEST(H2HostCabac, StateRowsHoldRangesAndDoubledTransitions)
{
    H2CabacStateRow rows[kH2CabacStateCount];
    CH2HostCabacTables::FillStateRows(rows);
    EXPECT_EQ(rows[0].mRangeLps[0], 128);
    EXPECT_EQ(rows[0].mRangeLps[1], 176);
    EXPECT_EQ(rows[0].mRangeLps[2], 208);
    EXPECT_EQ(rows[0].mRangeLps[3], 240);
    // The next states are stored as 2 x pStateIdx, leaving bit 0 for the most probable symbol:
    // state 0 moves to 1 after an MPS, stored as 2.
    EXPECT_EQ(rows[0].mNextStateLps, 0);
    EXPECT_EQ(rows[0].mNextStateMps, 2);
    EXPECT_EQ(rows[62].mNextStateMps, 124);  // pStateIdx 62 stays
    EXPECT_EQ(rows[62].mNextStateLps, 76);   // transIdxLPS(62) = 38
    EXPECT_EQ(rows[63].mRangeLps[3], 2);
    // A higher state means a less probable LPS, so its range may not grow. State 63 is left out of
    // the comparison.
    for (int state = 1; state < 63; ++state)
        for (int q = 0; q < 3; ++q)
            EXPECT_GE(rows[state - 1].mRangeLps[q], rows[state].mRangeLps[q]);
}

TEST(H2HostCabac, ContextsFollowTheInitialisationOfTheirColumn)
{
    // preCtxState = Clip3(1, 126, ((m x Clip3(0, 51, SliceQPY)) >> 4) + n).
    uint8_t contexts[kH2CabacContextCount];
    // ctxIdx 0 at QP 26, both columns.
    CH2HostCabacTables::InitContexts(true, 0, 26, contexts);
    // The context byte is 2 x pStateIdx + MPS. A preCtxState of 63 or less gives pStateIdx 63 -
    // preCtxState with MPS 0, a larger one preCtxState - 64 with MPS 1. Here m 20 and n -15 give
    // (520 >> 4) - 15 = 17, so pStateIdx is 46 and the byte 92.
    EXPECT_EQ(contexts[0], 92);
    CH2HostCabacTables::InitContexts(false, 1, 26, contexts);
    EXPECT_EQ(contexts[0], 92);
    // I column ctxIdx 73 (m -17, n 127) at QP 51: (-867 >> 4) + 127 = -55 + 127 = 72 -> pStateIdx 8, MPS.
    CH2HostCabacTables::InitContexts(true, 0, 51, contexts);
    // The shift must round down for negative products. Rounding toward zero would give -54,
    // preCtxState 73 and the byte 19 instead of 17.
    EXPECT_EQ(contexts[73], 2 * 8 + 1);
    // P and B column 2, ctxIdx 11 (m 29, n 16) at QP 0: 16 -> pStateIdx 47, LPS.
    CH2HostCabacTables::InitContexts(false, 2, 0, contexts);
    EXPECT_EQ(contexts[11], 2 * 47);
    // The QP is clipped to 0..51 and preCtxState to 1..126: ctxIdx 6 (m -28, n 127)
    // at QP -5 gives 127 -> 126 -> pStateIdx 62, MPS.
    CH2HostCabacTables::InitContexts(false, 0, -5, contexts);
    EXPECT_EQ(contexts[6], 2 * 62 + 1);
    uint8_t clipped[kH2CabacContextCount];
    CH2HostCabacTables::InitContexts(false, 0, 51, contexts);
    CH2HostCabacTables::InitContexts(false, 0, 70, clipped);
    EXPECT_TRUE(std::equal(contexts, contexts + kH2CabacContextCount, clipped));
    // Values of the four columns at known places.
    EXPECT_EQ(CH2HostCabacTables::M(70, -1), 0);
    EXPECT_EQ(CH2HostCabacTables::N(70, -1), 11);
    EXPECT_EQ(CH2HostCabacTables::M(70, 0), 0);
    EXPECT_EQ(CH2HostCabacTables::N(70, 0), 45);
    EXPECT_EQ(CH2HostCabacTables::M(70, 1), 13);
    EXPECT_EQ(CH2HostCabacTables::N(70, 1), 15);
    EXPECT_EQ(CH2HostCabacTables::M(70, 2), 7);
    EXPECT_EQ(CH2HostCabacTables::N(70, 2), 34);
    EXPECT_EQ(CH2HostCabacTables::M(459, -1), 14);
    EXPECT_EQ(CH2HostCabacTables::M(459, 2), 20);
    EXPECT_EQ(CH2HostCabacTables::N(459, 2), 64);
}

TEST(H2HostShuffles, MasksSelectTheTapsOfTheEquations)
{
    H2IntraShuffleTable table;
    CH2HostIntraShuffleTable::Fill(table);
    // Each directional 4x4 mode from 3 on has three masks, one for each filter tap, after two
    // leading masks. The middle tap counts twice in the three-tap filter.
    const auto taps4 = [&](int mode, int sample) {
        const int base = 2 + 3 * (mode - 3);
        return std::vector<int>{table.mMasks[base][sample], table.mMasks[base + 1][sample],
                                table.mMasks[base + 2][sample]};
    };
    EXPECT_EQ(taps4(3, 0), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(taps4(3, 15), (std::vector<int>{11, 12, 12}));
    // Repeating the outer tap turns the three-tap filter into an average: (a + 2b + a + 2) >> 2
    // equals (a + b + 1) >> 1.
    EXPECT_EQ(taps4(5, 0), (std::vector<int>{4, 5, 4}));
    EXPECT_EQ(taps4(8, 15), (std::vector<int>{0, 0, 0}));  // Horizontal_Up copies p[-1,3]
    // The 8x8 masks begin at 20, after 2 + 6 x 3 masks for 4x4. A mode has four groups of 16
    // samples, and a group has three tap masks for the first source vector followed by three for
    // the second; 0x80 marks a tap taken from the other vector.
    const auto taps8 = [&](int mode, int group, int byte) {
        const int base = 20 + 24 * (mode - 3) + 6 * group;
        std::vector<int> out;
        for (int i = 0; i < 6; ++i)
            out.push_back(table.mMasks[base + i][byte]);
        return out;
    };
    EXPECT_EQ(taps8(3, 0, 0), (std::vector<int>{12, 13, 14, 0x80, 0x80, 0x80}));
    EXPECT_EQ(taps8(3, 3, 15), (std::vector<int>{0x80, 0x80, 0x80, 10, 11, 11}));
    // Every tap is selected by exactly one of its two vectors, and no mask of
    // a directional mode selects an undefined byte (R4[13..14], S1[0..2], S2[12..15]).
    for (int mode = 3; mode <= 8; ++mode) {
        for (int mask = 0; mask < 3; ++mask)
            for (int b = 0; b < 16; ++b) {
                const int index = table.mMasks[2 + 3 * (mode - 3) + mask][b];
                EXPECT_TRUE(index <= 12 || index == 15) << mode;
            }
        for (int group = 0; group < 4; ++group)
            for (int tap = 0; tap < 3; ++tap)
                for (int b = 0; b < 16; ++b) {
                    const int s1 = table.mMasks[20 + 24 * (mode - 3) + 6 * group + tap][b];
                    const int s2 = table.mMasks[20 + 24 * (mode - 3) + 6 * group + 3 + tap][b];
                    // Comparing the two conditions for inequality is an exclusive or: it fails
                    // when both vectors supply the tap and also when neither does.
                    EXPECT_NE(s1 == 0x80, s2 == 0x80) << mode;
                    if (s1 != 0x80) {
                        EXPECT_GE(s1, 3);
                    }
                    if (s2 != 0x80) {
                        EXPECT_LE(s2, 11);
                    }
                }
    }
}

TEST(H2HostLevelScale, FlatAndDefaultListsGiveTheNormalisedScales)
{
    H2HostSps sps;
    H2HostPps pps;
    H2LevelScale4x4 s4;
    H2LevelScale8x8 s8;
    // Neither header announces scaling lists here, so Resolve has to yield the flat value 16
    // throughout.
    CH2HostLevelScaleTables::Build(CH2HostScalingMatrices::Resolve(sps, pps), s4, s8);
    // Flat 16: position 4 x column + row.
    EXPECT_EQ(s4.mScale[0][0][0][0], 160);      // (0, 0): 16 x 10
    EXPECT_EQ(s4.mScale[1][0][2][5], 256);      // (1, 1): 16 x 16
    // The second index is QP % 6; for remainder 5 the factor at an odd row and even column is 23.
    EXPECT_EQ(s4.mScale[0][5][1][1], 16 * 23);  // row 1, column 0
    EXPECT_EQ(s8.mScale[0][0][0][0], 320);      // 16 x 20
    // The 8x8 positions are column-major as well: 8 x 2 + 2 is row 2, column 2, whose factor for
    // remainder 3 is 45.
    EXPECT_EQ(s8.mScale[1][3][0][8 * 2 + 2], 16 * 45);

    // The default lists: Default_4x4_Intra has 13 at row 0, column 1 (zig-zag 1).
    sps.profile_idc = 100;
    sps.seq_scaling_matrix_present_flag = true;
    CH2HostLevelScaleTables::Build(CH2HostScalingMatrices::Resolve(sps, pps), s4, s8);
    // An entry is list weight times position factor. Here both happen to be 13, the weight from
    // the intra list and the factor for row 0, column 1.
    EXPECT_EQ(s4.mScale[0][0][0][4], 13 * 13);
    EXPECT_EQ(s4.mScale[1][0][0][0], 10 * 10);  // Default_4x4_Inter 10 at (0, 0)
    EXPECT_EQ(s8.mScale[0][0][0][63], 42 * 18);  // Default_8x8_Intra 42 at (7, 7)
    // The 8x8 inter default starts with 9 and the factor at (0, 0) is 20, giving 180.
    EXPECT_EQ(s8.mScale[1][0][0][0], 9 * 20);
}

TEST(H2HostLevelScale, FallBackRulesAAndB)
{
    // The two lists run over separate ranges, 100 to 115 and 50 to 65, so a comparison shows which
    // one a fall-back picked.
    uint8_t custom[16];
    for (int i = 0; i < 16; ++i)
        custom[i] = uint8_t(100 + i);
    uint8_t other[16];
    for (int i = 0; i < 16; ++i)
        other[i] = uint8_t(50 + i);

    // Sequence lists: 0 custom, 1 and 2 left out (the list before them), 3
    // left out (Default_4x4_Inter): rule A.
    H2HostSps sps;
    sps.seq_scaling_matrix_present_flag = true;
    CH2HostScalingMatrices::SetList(sps.scaling, 0, custom);
    H2HostPps pps;
    CH2HostScalingMatrices::Active active = CH2HostScalingMatrices::Resolve(sps, pps);
    // The fall-back chains: list 2 takes list 1, which itself took list 0. Lists have to be
    // resolved in rising order for this to work.
    EXPECT_TRUE(std::equal(custom, custom + 16, active.list4x4[2]));
    EXPECT_TRUE(std::equal(CH2HostScalingMatrices::kDefault4x4Inter, CH2HostScalingMatrices::kDefault4x4Inter + 16,
                           active.list4x4[5]));
    EXPECT_TRUE(std::equal(CH2HostScalingMatrices::kDefault8x8Inter, CH2HostScalingMatrices::kDefault8x8Inter + 64,
                           active.list8x8[1]));

    // Picture lists over sequence lists: rule B. List 0 left out takes the
    // sequence's list 0, list 4 the picture's list 3.
    pps.pic_scaling_matrix_present_flag = true;
    CH2HostScalingMatrices::SetList(pps.scaling, 3, other);
    active = CH2HostScalingMatrices::Resolve(sps, pps);
    EXPECT_TRUE(std::equal(custom, custom + 16, active.list4x4[0]));
    EXPECT_TRUE(std::equal(other, other + 16, active.list4x4[4]));
    // Without sequence lists the picture's missing lists fall back by rule A.
    sps.seq_scaling_matrix_present_flag = false;
    // The sequence header still stores its custom list 0, but with the flag cleared it must not be
    // used: list 1 takes list 0, which takes the intra default.
    active = CH2HostScalingMatrices::Resolve(sps, pps);
    EXPECT_TRUE(std::equal(CH2HostScalingMatrices::kDefault4x4Intra, CH2HostScalingMatrices::kDefault4x4Intra + 16,
                           active.list4x4[1]));
    // "Use the default list" coded in the picture set.
    CH2HostScalingMatrices::SetUseDefault(pps.scaling, 3);
    // List 3 was set to other values above; the request for the default has to win over them.
    active = CH2HostScalingMatrices::Resolve(sps, pps);
    EXPECT_TRUE(std::equal(CH2HostScalingMatrices::kDefault4x4Inter, CH2HostScalingMatrices::kDefault4x4Inter + 16,
                           active.list4x4[3]));
}

TEST(H2HostLevelScale, CodedDeltasDecodeToTheirList)
{
    // All 255: deltas -9 and 1 (the next scale 0 repeats 255), as x264 writes them.
    uint8_t list[16];
    // Decoding starts from a last scale of 8. The first delta gives (8 - 9 + 256) % 256 = 255, the
    // second (255 + 1 + 256) % 256 = 0, and a next scale of 0 repeats 255 to the end of the list.
    const int32_t deltas[] = {-9, 1};
    EXPECT_TRUE(CH2HostScalingMatrices::DecodeDeltas(deltas, list));
    for (uint8_t v : list)
        EXPECT_EQ(v, 255);
    H2HostScalingMatrix matrix;
    CH2HostScalingMatrices::SetList(matrix, 0, list);
    // SetList works the other way and must find the same short form, ending the coded deltas where
    // the repeated tail begins.
    EXPECT_EQ(matrix.deltaScale[0], (std::vector<int32_t>{-9, 1}));
    const int32_t useDefault[] = {-8};
    // A first delta of -8 makes the next scale 0 at once, which signals the default list; false
    // tells the caller that no list was decoded.
    EXPECT_FALSE(CH2HostScalingMatrices::DecodeDeltas(useDefault, list));
}

}  // namespace
