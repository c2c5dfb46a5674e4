// Inter reconstruction of the back-end kernels: the interpolation calls
// (order, indices, strides), merging of narrow blocks, reserved chroma
// blocks, the strips' copy, average and weighted formula against the
// standard's weighted sample prediction, in both kernel forms.
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/decoderkernels/h264back/H2_BACK.h"
#include "tests/portable-core/decoderkernels/h264back/H2BackInterRig.h"
#include "tests/portable-core/decoderkernels/h264back/H2LowpassForms.h"
#include "tests/support/decoderkernels/h264single/H2LowpassFunctionTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Packs one block description into a motion word: bits 0-2 and 3-5 hold the fractions, 6-7 and 8-9
// the size codes, 10 the edge flag and 16-31 the signed v. LumaWord(1, 2, 2, 1) gives 1 + 16 + 128
// + 256 plus 32 << 16, that is 0x00200191. Arguments are not masked, so a fraction above 7 or a
// size code above 3 would spill into the next field.
uint32_t Word(int xFrac, int yFrac, int widthCode, int heightCode, bool edge, int16_t v)
{
    // A negative v is kept as its 16-bit two's complement: -17 fills the upper half with 0xFFEF.
    return uint32_t(xFrac) | uint32_t(yFrac) << 3 | uint32_t(widthCode) << 6 | uint32_t(heightCode) << 8 |
           uint32_t(edge) << 10 | uint32_t(uint16_t(v)) << 16;
}
// No vertical clamping: rows one for one.
uint32_t LumaWord(int xFrac, int yFrac, int widthCode, int heightCode, bool edge = false)
{
    // The luma size codes used here mean 4 wide for 0 and 8 wide for 2, and 4 << code rows, so (2,
    // 2) is 8x16 and a 16-wide area takes two records.
    return Word(xFrac, yFrac, widthCode, heightCode, edge, 32);
}
// The chroma counterpart of LumaWord: 16 is the v that copies rows one for one. Sizes are 2 <<
// code both ways, so (1, 1) is 4x4 and (2, 1) is 8x4.
uint32_t ChromaWord(int xFrac, int yFrac, int widthCode, int heightCode, bool edge = false)
{
    return Word(xFrac, yFrac, widthCode, heightCode, edge, 16);
}

// Interpolation stubs that record their calls and fill each block with a
// value of its record.
struct StubCall {
    // True for a call through lumaPredFns, false for one through chromaPredFns. Both kinds go into
    // one list so that their relative order can be checked.
    bool luma;
    // The table index handed to the function: the fraction bits, plus 16 for luma or 4 for chroma
    // when the edge flag is set.
    uint32_t index;
    // Position of the motion record counted from gFirst, which makes it comparable with the m[]
    // indices of the tests.
    int record;
    int32_t stride;
};
// The prediction functions take no context argument, so the stubs can only report through globals.
// InstallStubs empties the list for each new rig.
std::vector<StubCall> gCalls;
// Start of the current rig's motion records. It points into the rig's storage and is valid only
// while that rig lives.
const H2BackMotionRecord* gFirst = nullptr;

// Gives each record its own value, 0x10 for record 0 and 0x60 for record 5. Steps of 16 leave room
// for the +1 that marks Cr. The values stay distinct up to record 14; record 15 would wrap to 0.
uint8_t Fill(int record) { return uint8_t(0x10 * (record + 1)); }

// Stands in for a luma kernel: logs the call, then writes rows of 8 bytes and returns the address
// just after them, which is where the next block goes. The samples identify the record, so a test
// can tell from the picture which record reached which place.
uint8_t* LumaStub(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index)
{
    const int n = int(record - gFirst);
    gCalls.push_back({true, index, n, stride});
    // The row count comes from the height code alone: code 2 gives 16 rows, so 128 bytes are
    // filled and skipped.
    const int rows = 4 << ((record->mLumaWord >> 8) & 3);
    std::memset(dst, Fill(n), size_t(8 * rows));
    return dst + 8 * rows;
}
// Like LumaStub, but one call produces both chroma planes, and the returned address advances in
// the Cb part only.
uint8_t* ChromaStub(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index)
{
    const int n = int(record - gFirst);
    gCalls.push_back({false, index, n, stride});
    const int rows = 2 << ((record->mChromaWord >> 8) & 3);
    std::memset(dst, Fill(n), size_t(8 * rows));
    // Cr lies 256 bytes after Cb in the prediction buffer. Its value is one higher than that of
    // Cb, so swapped planes would show in the picture.
    std::memset(dst + 256, Fill(n) + 1, size_t(8 * rows));
    return dst + 8 * rows;
}

// Call this after the rig is built, since the rig's constructor fills the same tables with the
// real kernels, and before Run. It also rebinds gFirst; with the previous rig's pointer the record
// numbers would be meaningless.
void InstallStubs(H2BackInterRig& rig)
{
    for (auto& fn : rig.Params().lumaPredFns)
        fn = &LumaStub;
    for (auto& fn : rig.Params().chromaPredFns)
        fn = &ChromaStub;
    gCalls.clear();
    gFirst = rig.Motion();
}

using KernelEntry = int32_t (*)(H2BackParams*);
// The kernel without and the one with the default average. Tests that loop over both use input on
// which the two must agree, because no strip needs the unweighted average.
const KernelEntry kInterKernels[] = {&VU_H2Back_ReconInterEntry, &VU_H2Back_ReconInterAvgEntry};

// The fixture holds no state. Its parameter names a processor feature set, which each test applies
// through a local override object before it builds a rig.
class H2BackInterTest : public testing::TestWithParam<H2LowpassForm> {};

// Every luma call of list 0, then list 1, then the chroma calls of list 0
// and list 1, each with its index and the plane set's stride; records that
// carry a block of one stream only are called once.
TEST_P(H2BackInterTest, InterpolationCallsComeInStreamOrderWithIndexAndStride)
{
    // A named object, so it lives until the end of the test body and spans the runs of both
    // kernels.
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    for (KernelEntry entry : kInterKernels) {
        H2BackInterRig rig;
        InstallStubs(rig);
        H2BackMotionRecord* m = rig.Motion();
        const uint8_t* ref = rig.Reference(0, 0);
        // The luma and chroma halves of one record are unrelated entries of two streams that
        // happen to share storage. The fractions are chosen so that each expected call has an
        // index of its own.
        m[0] = {ref, ref, ref, LumaWord(1, 2, 2, 1), ChromaWord(1, 0, 2, 1)};
        m[1] = {ref, ref, ref, LumaWord(3, 3, 2, 1, true), ChromaWord(0, 5, 2, 1, true)};
        m[2] = {ref, ref, ref, LumaWord(0, 1, 2, 2), ChromaWord(3, 3, 2, 1)};
        // Both chroma fractions are zero here, yet the edge flag makes the index 4, so this block
        // must still go through a function and not be copied inline. Its luma word is unused, as
        // the luma stream ends at record 3.
        m[3] = {ref, ref, ref, 0, ChromaWord(0, 0, 2, 1, true)};
        rig.Record().mcCoverage = 0xAAAAAA00u;  // list 0 everywhere
        // Luma list 0 is records 0-1 and list 1 is record 2; chroma list 0 is record 0 and list 1
        // is records 1-3. The different split points show that each stream follows its own ends.
        rig.SetEnds(2, 3, 1, 4);
        // Address 1 is followed by 2 in the rig's next-address table, and the entry returns that
        // next address. The field flag selects a plane set with doubled strides.
        EXPECT_EQ(rig.Run(entry, 1, kH2BackPictureField), 2);
        // Luma index is xFrac + 4 * yFrac + 16 * edge: (1, 2) gives 9 and (3, 3) with the edge
        // flag gives 31. Chroma only asks whether a fraction is nonzero: (0, 5) with the edge flag
        // gives 2 + 4 = 6.
        const std::vector<std::tuple<bool, uint32_t, int>> expected = {
            {true, 9, 0}, {true, 31, 1}, {true, 4, 2}, {false, 1, 0}, {false, 6, 1}, {false, 3, 2}, {false, 4, 3}};
        ASSERT_EQ(gCalls.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(gCalls[i].luma, std::get<0>(expected[i])) << i;
            EXPECT_EQ(gCalls[i].index, std::get<1>(expected[i])) << i;
            // Index 0 means integer position without the edge flag, which is copied inline and
            // must not reach a function.
            EXPECT_NE(gCalls[i].index, 0u) << i;
            EXPECT_EQ(gCalls[i].record, std::get<2>(expected[i])) << i;
            // A field's rows are two picture rows apart, so the strides are 2 * 64 = 128 for luma
            // and 2 * 48 = 96 for chroma.
            EXPECT_EQ(gCalls[i].stride, gCalls[i].luma ? 2 * rig.kLumaStride : 2 * rig.kChromaStride) << i;
        }
        // Four records are consumed although luma stops at three, because the chroma stream runs
        // to the fourth.
        EXPECT_EQ(rig.Params().motionRing.readIndex, 4);
    }
}

// Pairs of 4-wide luma blocks merge (a third equal block starts a new pair);
// 2x2 chroma blocks pair into 4x2, 4x2 stack into 4x4, 4x4 pair into 8x4.
TEST_P(H2BackInterTest, NarrowBlocksMergeIntoStrips)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    for (KernelEntry entry : kInterKernels) {
        H2BackInterRig rig;
        InstallStubs(rig);
        H2BackMotionRecord* m = rig.Motion();
        const uint8_t* ref = rig.Reference(0, 0);
        // Four 4x4 blocks, one 8x8 and one 8x16. The four small ones are identical, so a merge
        // that did not stop after two would put record 2 in the wrong place.
        const uint32_t luma[6] = {LumaWord(1, 0, 0, 0), LumaWord(1, 0, 0, 0), LumaWord(1, 0, 0, 0),
                                  LumaWord(1, 0, 0, 0), LumaWord(1, 0, 2, 1), LumaWord(1, 0, 2, 2)};
        // Four 2x2 blocks make one 4x4 quarter, the 4x4 record makes the quarter beside it, and
        // the 8x4 record fills the lower half.
        const uint32_t chroma[6] = {ChromaWord(1, 0, 0, 0), ChromaWord(1, 0, 0, 0), ChromaWord(1, 0, 0, 0),
                                    ChromaWord(1, 0, 0, 0), ChromaWord(1, 0, 1, 1), ChromaWord(1, 0, 2, 1)};
        for (int i = 0; i < 6; ++i)
            m[i] = {ref, ref, ref, luma[i], chroma[i]};
        rig.Record().mcCoverage = 0xAAAAAA00u;
        // No list 1 records: for both streams the end of list 1 equals the end of list 0.
        rig.SetEnds(6, 6, 6, 6);
        ASSERT_EQ(rig.Run(entry, 3, 0), 4);
        const H2BackPlaneSet& planes = rig.Planes(0);
        // Address 3 is column 1, row 1 of the 2 x 2 picture, so its first luma sample is 16 rows
        // down and 16 columns right.
        const uint8_t* mb = planes.lumaBase + 16 * (planes.lumaStride + 1);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Luma strips are 8x4 and run down one 8x8 block before the next begins. The small
                // blocks fill the upper left 8x8, record 4 the upper right, and the 16 rows of
                // record 5 the two lower ones.
                int record = 5;
                if (y < 8 && x >= 8)
                    record = 4;
                else if (y < 4)
                    record = x < 4 ? 0 : 1;
                else if (y < 8)
                    record = x < 4 ? 2 : 3;
                ASSERT_EQ(mb[y * planes.lumaStride + x], Fill(record)) << x << "," << y;
            }
        for (int plane = 0; plane < 2; ++plane) {
            const uint8_t* c = (plane ? planes.crBase : planes.cbBase) + 8 * (planes.chromaStride + 1);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    int record = 5;
                    // Within the upper left quarter the record number is 2 * (y / 2) + x / 2:
                    // sample (3, 1) comes from record 1 and (0, 2) from record 2.
                    if (y < 4)
                        record = x >= 4 ? 4 : (y < 2 ? 0 : 2) + (x >= 2 ? 1 : 0);
                    ASSERT_EQ(c[y * planes.chromaStride + x], Fill(record) + plane) << plane << ":" << x << "," << y;
                }
        }
    }
}

// Chroma strips whose halves come from different lists: each list reserves
// the other half with a null cbRef (merged like any block), and the weighted
// formula takes one weight entry per half, from the two grid cells.
TEST_P(H2BackInterTest, ReservedChromaHalvesWithAWeightEntryPerHalf)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    for (KernelEntry entry : kInterKernels) {
        H2BackInterRig rig;
        InstallStubs(rig);
        H2BackMotionRecord* m = rig.Motion();
        const uint8_t* ref = rig.Reference(0, 0);
        const uint32_t quarter = ChromaWord(2, 0, 1, 1);
        for (int i = 0; i < 8; ++i) {
            // Records 0-3 are list 0 and 4-7 list 1, each ordered left, right, left, right. List 0
            // reserves its right halves (1 and 3), list 1 its left halves (4 and 6).
            const bool reserved = i == 1 || i == 3 || i == 4 || i == 6;
            m[i] = {ref, reserved ? nullptr : ref, ref, LumaWord(1, 1, 2, 2), quarter};
        }
        // No mWeightedPieces bit is set in this test, so this flag is what asks for the weighted
        // chroma formula.
        rig.Record().flags = kH2BackMbChromaWeighted;
        rig.Record().mcCoverage = 0xAAAAFF00u;  // luma list 0, chroma both lists
        rig.SetEnds(2, 2, 4, 8);
        for (int r = 0; r < 2; ++r) {
            rig.SetRefIdx(1, 1, 0, r, 0, -1);  // left: list 0 only
            rig.SetRefIdx(1, 1, 1, r, -1, 0);  // right: list 1 only
        }
        H2BackWeightEntry* w = rig.Weights();
        // Entry 1 is reference 0 of list 0 with list 1 unused, and the entry below it is the
        // reverse. Weight 64 at shift 5 returns the sample itself: (64 * a + 32) >> 6 = a. A half
        // weighted with its neighbour's entry would multiply its own list by 0 and come out black.
        w[1] = {0, 0, 64, 0, 64, 0, 0};
        w[0 + 1 * (rig.kRefCountL0 + 1)] = {0, 0, 0, 64, 0, 64, 0};
        rig.Params().weightSets[0].mChromaWeightShift = 5;
        ASSERT_EQ(rig.Run(entry, 3, 0), 4);
        const H2BackPlaneSet& planes = rig.Planes(0);
        for (int plane = 0; plane < 2; ++plane) {
            const uint8_t* c = (plane ? planes.crBase : planes.cbBase) + 8 * (planes.chromaStride + 1);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    // The left half shows list 0 records 0 and 2, the right half list 1 records 5
                    // and 7; the reserved records contribute nothing.
                    const int record = x < 4 ? (y < 4 ? 0 : 2) : (y < 4 ? 5 : 7);
                    ASSERT_EQ(c[y * planes.chromaStride + x], Fill(record) + plane) << plane << ":" << x << "," << y;
                }
        }
        EXPECT_EQ(gCalls.size(), 2u + 4u);  // two luma blocks, four chroma blocks with samples
    }
}

// A random inter macroblock at (1, 1) of integer-position blocks: per 8x8
// block a list usage and reference indices, the standard's explicit weights
// per reference pair, and what clause 8.4.2.3
// plus the residual make of it. Chroma blocks are 4x4 per 8x8 block, with
// reserved blocks where the other half of the strip uses a list this one
// does not. `weighted` chooses the weighted strips; a strip outside it uses
// one list.
struct RandomInterMb {
    // Expected samples of the macroblock alone, by row then column; chroma holds Cb first, then
    // Cr.
    uint8_t luma[16][16];
    uint8_t chroma[2][8][8];
};

// Fills the rig with one random macroblock and returns the picture it must produce, worked out in
// plain integer arithmetic. Call it on a fresh rig before Run. The draws depend only on the
// generator's state and the flags, so equal states give equal macroblocks. With `fractional`,
// blocks get random sub-sample positions; otherwise all blocks are plain copies.
RandomInterMb BuildRandomInterMb(H2BackInterRig& rig, std::mt19937& random, bool allWeighted, bool fractional = false)
{
    std::uniform_int_distribution<int> byte(0, 255), weight(-128, 127), singleWeight(-64, 64), offset(-128, 127),
        shift(0, 7);
    for (uint8_t* p = rig.ReferenceBegin(); p != rig.ReferenceBegin() + rig.ReferenceSize(); ++p)
        *p = uint8_t(byte(random));
    H2BackParams& params = rig.Params();
    H2BackWeightSet& set = params.weightSets[0];
    // The logarithmic weight denominators of the standard, one for luma and one shared by Cb and
    // Cr.
    const int logWD[2] = {shift(random), shift(random)};
    set.mLumaWeightShift = int8_t(logWD[0]);
    set.mChromaWeightShift = int8_t(logWD[1]);

    // Standard weights per plane and reference pair.
    struct Std {
        int w0, w1, o0, o1;
    };
    // Indexed by plane, list 0 reference + 1 and list 1 reference + 1, so index 0 stands for a
    // list that is not used.
    Std std[3][5][5];
    const int rowLength = rig.kRefCountL0 + 1;
    for (int r0 = -1; r0 < 4; ++r0)
        for (int r1 = -1; r1 < 4; ++r1) {
            // The table has a row of five entries per list 1 reference: the pair (2, 0) is entry 3
            // + 1 * 5 = 8.
            H2BackWeightEntry& entry = rig.Weights()[(r0 + 1) + (r1 + 1) * rowLength];
            // The six weights are written through a pointer to the first, so the entry must keep
            // them consecutive in the order Y, Cb, Cr, list 0 before list 1 in each pair.
            int16_t* pairs = &entry.mWeight0Y;
            uint32_t packed = 0;
            for (int plane = 0; plane < 3; ++plane) {
                Std& s = std[plane][r0 + 1][r1 + 1];
                s = {weight(random), weight(random), offset(random), offset(random)};
                // A single-list entry holds twice the weight: within -128..128
                // the 16-bit formula cannot wrap.
                if (r0 < 0 || r1 < 0)
                    s.w0 = singleWeight(random), s.w1 = singleWeight(random);
                // For two lists this keeps a0 * w0 + a1 * w1 between -128 * 255 = -32640 and 127 *
                // 255 = 32385. A draw of 100 and 90 sums to 190, so w1 is drawn again.
                while (s.w0 + s.w1 > 127 || s.w0 + s.w1 < -128)
                    s.w1 = weight(random);
                // Two offsets become one rounded mean: 3 and -6 give (-3 + 1) >> 1 = -1.
                int e0 = s.w0, e1 = s.w1, o = (s.o0 + s.o1 + 1) >> 1;
                if (r1 < 0) {
                    // The kernel formula shifts by one more than the denominator, so a lone weight
                    // is doubled. With weight 20, denominator 5 and sample 100, (100 * 40 + 32) >>
                    // 6 and (100 * 20 + 16) >> 5 are both 63.
                    e0 = 2 * s.w0, e1 = 0, o = s.o0;
                } else if (r0 < 0) {
                    e0 = 0, e1 = 2 * s.w1, o = s.o1;
                }
                pairs[2 * plane] = int16_t(e0);
                pairs[2 * plane + 1] = int16_t(e1);
                // Offsets are signed 10-bit fields, luma lowest, then Cb at bit 10 and Cr at bit
                // 20. The mask stops a negative offset from overwriting the fields above it.
                packed |= (uint32_t(o) & 0x3FF) << (10 * plane);
            }
            entry.mWeightOffsets = packed;
        }

    int usage[4], ref[4][2];
    const uint8_t* lumaSrc[4][2] = {};
    const uint8_t* chromaSrc[4][2][2] = {};
    // The lowest block row is 8 + 30 + 7 = 45 of the reference's 64, which leaves rows below it
    // for the interpolation filters.
    std::uniform_int_distribution<int> pos(0, 30);
    for (int b = 0; b < 4; ++b) {
        usage[b] = int(random() % 3) + 1;  // bit 0 list 0, bit 1 list 1
        for (int list = 0; list < 2; ++list) {
            ref[b][list] = (usage[b] >> list) & 1 ? int(random() % 4) : -1;
            lumaSrc[b][list] = rig.Reference(pos(random), pos(random));
            chromaSrc[b][list][0] = rig.Reference(pos(random), pos(random));
            chromaSrc[b][list][1] = rig.Reference(pos(random), pos(random));
        }
        rig.SetRefIdx(1, 1, b & 1, b >> 1, ref[b][0], ref[b][1]);
    }
    // A chroma strip is 8x4 and spans two neighbouring 8x8 blocks of the macroblock, so it uses a
    // list as soon as either half does.
    const int chromaUsage[2] = {usage[0] | usage[1], usage[2] | usage[3]};

    // Weighted strips: every strip, or at random where one list is used
    // and always where both are.
    uint32_t mask = 0, coverage = 0;
    // Strips 0-7 are luma, two per 8x8 block, so strip 5 belongs to block 2. Strips 8-11 are Cb
    // top, Cb bottom, Cr top and Cr bottom.
    for (int i = 0; i < 12; ++i) {
        const int u = i < 8 ? usage[i >> 2 << 1 | ((i >> 1) & 1)] : chromaUsage[i & 1];
        if (allWeighted || u == 3 || random() % 2)
            mask |= 1u << i;
        // Two bits per strip from the top of the word, list 0 in the higher one. With list 0 alone
        // in all twelve strips this gives 0xAAAAAA00.
        coverage |= uint32_t(u & 1) << (31 - 2 * i) | uint32_t(u >> 1) << (30 - 2 * i);
    }
    set.mWeightedPieces = uint16_t(mask);

    H2BackMbRecord& record = rig.Record();
    std::memset(&record, 0, sizeof(record));
    // The residual values below are filled in either case, so a kernel that added them without the
    // flag would be caught.
    record.flags = random() % 2 ? kH2BackMbResidual : 0u;
    record.mcCoverage = coverage;
    // Larger than the sample range, so that sums overshoot at both 0 and 255 and the final clamp
    // is exercised.
    std::uniform_int_distribution<int> residual(-300, 300);
    for (int16_t& v : record.residual.mCoefficients.mValues)
        v = int16_t(residual(random));

    // Luma stream: list 0 blocks, then list 1 blocks; chroma stream likewise.
    H2BackMotionRecord* m = rig.Motion();
    std::memset(m, 0, 32 * 32);
    int luma = 0, chroma = 0, lumaEnd[2], chromaEnd[2];
    int lumaRecord[4][2] = {}, chromaRecord[4][2] = {};
    for (int list = 0; list < 2; ++list) {
        for (int b = 0; b < 4; ++b)
            if ((usage[b] >> list) & 1) {
                const int xFrac = fractional ? int(random() % 4) : 0, yFrac = fractional ? int(random() % 4) : 0;
                // With a horizontal fraction the source starts two samples further left. The
                // expected samples are later read through this same record, so both sides agree on
                // the position.
                m[luma].mLumaSrc = lumaSrc[b][list] - (xFrac ? 2 : 0);
                lumaRecord[b][list] = luma;
                m[luma++].mLumaWord = LumaWord(xFrac, yFrac, 2, 1);
            }
        lumaEnd[list] = luma;
        for (int pair = 0; pair < 2; ++pair) {
            if (((chromaUsage[pair] >> list) & 1) == 0)
                continue;
            // Both halves are emitted once either uses the list. Without the placeholder, the
            // 4-wide blocks would pair up wrongly and later ones would slide into the wrong half.
            for (int half = 0; half < 2; ++half) {
                const int b = 2 * pair + half;
                const bool used = (usage[b] >> list) & 1;
                // A null Cb pointer alone marks the reservation; mCrSrc keeps an ordinary address.
                m[chroma].mCbSrc = used ? chromaSrc[b][list][0] : nullptr;
                m[chroma].mCrSrc = chromaSrc[b][list][1];
                chromaRecord[b][list] = chroma;
                m[chroma++].mChromaWord = fractional ? ChromaWord(int(random() % 8), int(random() % 8), 1, 1)
                                                     : ChromaWord(0, 0, 1, 1);
            }
        }
        chromaEnd[list] = chroma;
    }
    rig.SetEnds(lumaEnd[0], lumaEnd[1], chromaEnd[0], chromaEnd[1]);

    // Each block's prediction samples: the interpolation kernel of its
    // record called on its own, or the plain rows at integer positions.
    alignas(16) uint8_t lumaPred[4][2][64] = {}, chromaPred[4][2][2][16] = {};
    for (int b = 0; b < 4; ++b)
        for (int list = 0; list < 2; ++list) {
            if (((usage[b] >> list) & 1) == 0)
                continue;
            const H2BackMotionRecord& lr = m[lumaRecord[b][list]];
            // Rebuilds the function index from the word: bits 0-1 stay, and the vertical fraction
            // in bits 3-4 moves to bits 2-3, so a vertical fraction of 2 gives 8.
            const uint32_t li = (lr.mLumaWord & 3) | ((lr.mLumaWord >> 1) & 12);
            alignas(16) uint8_t block[8 * 16];
            if (li != 0)
                kH2LowpassLuma[0][li](block, &lr, rig.kLumaStride, li);
            // Index 0 has no call to mirror, because the reconstruction copies such blocks inline,
            // so the rows are read straight from the reference.
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    lumaPred[b][list][8 * y + x] = li ? block[8 * y + x] : lr.mLumaSrc[y * rig.kLumaStride + x];
            const H2BackMotionRecord& cr = m[chromaRecord[b][list]];
            const uint32_t c = cr.mChromaWord;
            const uint32_t ci = uint32_t((c & 7) != 0) + 2u * uint32_t(((c >> 3) & 7) != 0);
            alignas(16) uint8_t cblock[512];
            if (ci != 0)
                kH2LowpassChroma[0][ci](cblock, &cr, rig.kChromaStride, ci);
            for (int plane = 0; plane < 2; ++plane)
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x)
                        chromaPred[b][list][plane][4 * y + x] =
                            ci ? cblock[256 * plane + 8 * y + x]
                               : (plane ? cr.mCrSrc : cr.mCbSrc)[y * rig.kChromaStride + x];
        }

    // The standard's prediction, then the residual.
    RandomInterMb expected;
    const bool withResidual = record.flags & kH2BackMbResidual;
    // One sample before the residual. With samples 100 and 50, weights 40 and 24, denominator 5
    // and offsets 3 and 0, it gives (4000 + 1200 + 32) >> 6 = 81, plus 2, so 83.
    auto predict = [&](int plane, int b, int a0, int a1, bool weighted) {
        const int u = usage[b];
        // Strips with two lists are always in the mask, so an unweighted strip has a single source
        // and passes through unchanged.
        if (!weighted) {  // one list: the block unchanged
            return u == 1 ? a0 : a1;
        }
        const Std& s = std[plane][ref[b][0] + 1][ref[b][1] + 1];
        const int lw = logWD[plane ? 1 : 0];
        int v;
        if (u == 3)
            v = ((a0 * s.w0 + a1 * s.w1 + (1 << lw)) >> (lw + 1)) + ((s.o0 + s.o1 + 1) >> 1);
        else {
            const int a = u == 1 ? a0 : a1, w = u == 1 ? s.w0 : s.w1, o = u == 1 ? s.o0 : s.o1;
            // At denominator 0 there is no rounding term. The kernel's doubled weight agrees: (2 *
            // a * w + 1) >> 1 is a * w.
            v = lw >= 1 ? ((a * w + (1 << (lw - 1))) >> lw) + o : a * w + o;
        }
        // The prediction is clamped before the residual is added, and the order matters: 300 with
        // a residual of -20 ends at 235, not 255.
        return std::clamp(v, 0, 255);
    };
    const int16_t* res = record.residual.mCoefficients.mValues;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int b = (y >> 3) * 2 + (x >> 3), strip = 2 * b + ((y >> 2) & 1);
            const int a0 = lumaPred[b][0][8 * (y & 7) + (x & 7)];
            const int a1 = lumaPred[b][1][8 * (y & 7) + (x & 7)];
            int v = predict(0, b, a0, a1, (mask >> strip) & 1);
            // Residual luma is stored as four 8x8 blocks of 64 values, not as 16-wide rows; Cb
            // follows at 256 and Cr at 320.
            if (withResidual)
                v = std::clamp(v + res[64 * b + 8 * (y & 7) + (x & 7)], 0, 255);
            expected.luma[y][x] = uint8_t(v);
        }
    for (int plane = 0; plane < 2; ++plane)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int b = (y >> 2) * 2 + (x >> 2), strip = 8 + 2 * plane + (y >> 2);
                const int at = 4 * (y & 3) + (x & 3);
                const int a0 = chromaPred[b][0][plane][at], a1 = chromaPred[b][1][plane][at];
                int v = predict(1 + plane, b, a0, a1, (mask >> strip) & 1);
                if (withResidual)
                    v = std::clamp(v + res[256 + 64 * plane + 8 * y + x], 0, 255);
                expected.chroma[plane][y][x] = uint8_t(v);
            }
    return expected;
}

// Compares the macroblock at (1, 1) in plane set 0, so it fits runs at address 3 of a frame
// picture. A failed ASSERT leaves only this function; the calling test goes on to its next case.
void ExpectPicture(const H2BackInterRig& rig, const RandomInterMb& expected, const std::string& what)
{
    const H2BackPlaneSet& planes = rig.Planes(0);
    const uint8_t* mb = planes.lumaBase + 16 * (planes.lumaStride + 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(mb[y * planes.lumaStride + x], expected.luma[y][x]) << what << " luma " << x << "," << y;
    for (int plane = 0; plane < 2; ++plane) {
        const uint8_t* c = (plane ? planes.crBase : planes.cbBase) + 8 * (planes.chromaStride + 1);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(c[y * planes.chromaStride + x], expected.chroma[plane][y][x])
                    << what << " chroma " << plane << " " << x << "," << y;
    }
}

// The same through the interpolation kernels, at fractional positions.
TEST_P(H2BackInterTest, WeightedFormulaOverInterpolatedBlocksEqualsTheStandard)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    std::mt19937 random(53);
    // The generator runs on through both loops, so each kernel gets a different macroblock in each
    // case. A third of the cases leave some single-list strips unweighted.
    for (int i = 0; i < 200; ++i)
        for (KernelEntry entry : kInterKernels) {
            H2BackInterRig rig;
            const RandomInterMb expected = BuildRandomInterMb(rig, random, i % 3 != 0, true);
            ASSERT_EQ(rig.Run(entry, 3, 0), 4);
            ExpectPicture(rig, expected, "case " + std::to_string(i));
        }
}

// With weightRound 1, single-list entries of twice the weight and
// bi-predicted entries of the weights themselves, the weighted formula is
// the standard's explicit weighted prediction.
TEST_P(H2BackInterTest, WeightedFormulaEqualsTheStandardsWeightedPrediction)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    std::mt19937 random(41);
    for (int i = 0; i < 200; ++i)
        for (KernelEntry entry : kInterKernels) {
            H2BackInterRig rig;
            const RandomInterMb expected = BuildRandomInterMb(rig, random, true);
            ASSERT_EQ(rig.Run(entry, 3, 0), 4);
            ExpectPicture(rig, expected, "case " + std::to_string(i));
        }
}

// On input where every strip outside the weighted mask uses one list, the
// kernel without the average equals the one with it.
TEST_P(H2BackInterTest, InterEqualsInterAvgWhereNoStripAverages)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    std::mt19937 random(43);
    for (int i = 0; i < 200; ++i) {
        H2BackInterRig plain, average;
        // Copied before the first build draws anything, so both rigs receive the same macroblock
        // and one expected picture serves for both.
        std::mt19937 copy = random;
        const RandomInterMb expected = BuildRandomInterMb(plain, random, false);
        BuildRandomInterMb(average, copy, false);
        ASSERT_EQ(plain.Run(&VU_H2Back_ReconInterEntry, 3, 0), 4);
        ASSERT_EQ(average.Run(&VU_H2Back_ReconInterAvgEntry, 3, 0), 4);
        ExpectPicture(plain, expected, "inter " + std::to_string(i));
        ExpectPicture(average, expected, "average " + std::to_string(i));
    }
}

// The default average: (a + b + 1) >> 1 of the two blocks.
TEST_P(H2BackInterTest, UnweightedBiPredictedStripAveragesWithRounding)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    H2BackInterRig rig;
    // First sample, second sample and their rounded mean: 10 and 13 give 24 >> 1 = 12, where
    // truncation would give 11.
    const uint8_t pairs[][3] = {{0, 1, 1}, {254, 255, 255}, {10, 13, 12}, {255, 255, 255}, {0, 0, 0}};
    uint8_t* a = rig.Reference(0, 0);
    // Twenty rows below the first block, so the two 16x16 areas do not overlap.
    uint8_t* b = rig.Reference(0, 20);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            a[y * rig.kLumaStride + x] = pairs[(x + y) % 5][0];
            b[y * rig.kLumaStride + x] = pairs[(x + y) % 5][1];
        }
    H2BackMotionRecord* m = rig.Motion();
    m[0] = {a, nullptr, nullptr, LumaWord(0, 0, 2, 2), ChromaWord(0, 0, 2, 2)};
    m[1] = {a + 8, nullptr, nullptr, LumaWord(0, 0, 2, 2), ChromaWord(0, 0, 2, 2)};
    m[2] = {b, nullptr, nullptr, LumaWord(0, 0, 2, 2), 0};
    m[3] = {b + 8, nullptr, nullptr, LumaWord(0, 0, 2, 2), 0};
    rig.Record().mcCoverage = 0xFFFFAA00u;  // luma both lists, chroma list 0 (reserved)
    rig.SetEnds(2, 4, 2, 2);
    ASSERT_EQ(rig.Run(&VU_H2Back_ReconInterAvgEntry, 3, 0), 4);
    const H2BackPlaneSet& planes = rig.Planes(0);
    const uint8_t* mb = planes.lumaBase + 16 * (planes.lumaStride + 1);
    // Records of 8x16: list 0 gives blocks 0 and 2 from a, then 1 and 3.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int strip = 2 * ((y >> 3) * 2 + (x >> 3)) + ((y >> 2) & 1);
            // Finds the source sample behind a picture sample. Each 8x16 record fills four
            // consecutive strips, so picture sample (8, 0) lies in strip 2 and comes from row 8,
            // column 0 of the first record; strips 4-7 come from the second record, eight columns
            // to the right.
            const int row = 4 * (strip & 3) + (y & 3), column = 8 * (strip >> 2) + (x & 7);
            ASSERT_EQ(mb[y * planes.lumaStride + x], pairs[(row + column) % 5][2]) << x << "," << y;
        }
}

// Weights of any 16-bit value, shifts 0 to 15 and any weightRound: the
// vector form gives the scalar reference's samples.
TEST(H2BackInterFormsTest, VectorFormEqualsScalarOnAnyWeights)
{
    const std::vector<H2LowpassForm> forms = H2LowpassForms();
    // The comparison needs two forms; with one there is nothing to hold it against.
    if (forms.size() < 2)
        GTEST_SKIP() << "no vector form on this processor";
    std::mt19937 random(47);
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> pictures[2];
        const std::mt19937 start = random;
        for (int f = 0; f < 2; ++f) {
            CNoxCpuFeatureOverride form(forms[size_t(f)].featureFlags);
            // Rewinds the generator so that both forms see the same input. The second pass leaves
            // it advanced, which makes the next case different.
            random = start;
            H2BackInterRig rig;
            // The returned picture is dropped: the weights, rounding and shifts are replaced
            // below, so it no longer applies. Only agreement between the two forms is checked.
            BuildRandomInterMb(rig, random, i % 2 == 0);
            // Covers the full 5 x 5 table of reference pairs, including the entries for unused
            // lists.
            for (int e = 0; e < 25; ++e) {
                H2BackWeightEntry& entry = rig.Weights()[e];
                int16_t* pairs = &entry.mWeight0Y;
                for (int k = 0; k < 6; ++k)
                    pairs[k] = int16_t(random());
                entry.mWeightOffsets = uint32_t(random());
            }
            auto* round = reinterpret_cast<int16_t*>(rig.Params().scratch);
            for (int k = 0; k < 8; ++k)
                round[k] = int16_t(random());
            rig.Params().weightSets[0].mLumaWeightShift = int8_t(random() % 16);
            rig.Params().weightSets[0].mChromaWeightShift = int8_t(random() % 16);
            // Together with i % 2 above, i % 4 runs through the four combinations of kernel and
            // full or partial weighting.
            ASSERT_EQ(rig.Run(i % 4 < 2 ? &VU_H2Back_ReconInterAvgEntry : &VU_H2Back_ReconInterEntry, 3, 0), 4);
            const H2BackPlaneSet& planes = rig.Planes(0);
            for (int y = 0; y < 16; ++y)
                pictures[f].insert(pictures[f].end(), planes.lumaBase + (16 + y) * planes.lumaStride + 16,
                                   planes.lumaBase + (16 + y) * planes.lumaStride + 32);
            for (int y = 0; y < 8; ++y) {
                pictures[f].insert(pictures[f].end(), planes.cbBase + (8 + y) * planes.chromaStride + 8,
                                   planes.cbBase + (8 + y) * planes.chromaStride + 16);
                pictures[f].insert(pictures[f].end(), planes.crBase + (8 + y) * planes.chromaStride + 8,
                                   planes.crBase + (8 + y) * planes.chromaStride + 16);
            }
        }
        ASSERT_EQ(pictures[0], pictures[1]) << i;
    }
}

// Inline integer-position copies follow the vertical edge rule: v = 31
// repeats source row 0 in output rows 0 and 1, v = -17 advances only after
// row 0, v = 32 copies rows one for one; chroma likewise with 16 and -9.
TEST_P(H2BackInterTest, InlineCopiesFollowTheVerticalEdgeRule)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    struct Case {
        int16_t v;
        int rows[4];  // source rows of output rows 0-3
    };
    // Below 32, the distance to 32 is the number of extra repeats of row 0: 31 gives one, and 29
    // gives three, which already fills the four rows. Chroma counts from 16 in the same way.
    const Case luma[] = {{31, {0, 0, 1, 2}}, {-17, {0, 1, 1, 1}}, {32, {0, 1, 2, 3}}, {29, {0, 0, 0, 0}}};
    const Case chroma[] = {{15, {0, 0, 1, 2}}, {-9, {0, 1, 1, 1}}, {16, {0, 1, 2, 3}}, {13, {0, 0, 0, 0}}};
    for (int c = 0; c < 4; ++c) {
        H2BackInterRig rig;
        uint8_t* src = rig.Reference(0, 0);
        uint8_t* csrc = rig.Reference(0, 20);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) {
                // A sample value tells its row and column, so 23 is row 2, column 3, and a
                // mismatch shows which source row was taken.
                src[y * rig.kLumaStride + x] = uint8_t(10 * y + x);
                csrc[y * rig.kChromaStride + x] = uint8_t(100 + 10 * y + x);
            }
        H2BackMotionRecord* m = rig.Motion();
        // The edge flag stays clear and both fractions are zero, so the block takes the inline
        // copy path; v alone carries the edge.
        m[0] = {src, csrc, csrc, Word(0, 0, 2, 0, false, luma[c].v), Word(0, 0, 2, 1, false, chroma[c].v)};
        for (int i = 1; i < 4; ++i)
            m[i] = {src, csrc, csrc, LumaWord(0, 0, 2, 0), ChromaWord(0, 0, 2, 1)};
        rig.Record().mcCoverage = 0xAAAAAA00u;
        rig.SetEnds(4, 4, 2, 2);
        ASSERT_EQ(rig.Run(&VU_H2Back_ReconInterEntry, 3, 0), 4);
        const H2BackPlaneSet& planes = rig.Planes(0);
        const uint8_t* mb = planes.lumaBase + 16 * (planes.lumaStride + 1);
        const uint8_t* cb = planes.cbBase + 8 * (planes.chromaStride + 1);
        // Only the first 8x4 strip of luma and Cb is compared, the one that record 0 supplies.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                ASSERT_EQ(mb[y * planes.lumaStride + x], 10 * luma[c].rows[y] + x) << c << ": " << x << "," << y;
                ASSERT_EQ(cb[y * planes.chromaStride + x], 100 + 10 * chroma[c].rows[y] + x) << c << ": " << x << "," << y;
            }
    }
}

// The MBAFF kernels place a bottom-field macroblock in plane set 2 at the
// pair row and weight it with weight set 2, whose table rows are
// 2 x refCountL0 + 1 entries long.
TEST_P(H2BackInterTest, MbaffFieldMacroblockUsesItsFieldsWeightSetAndRowLength)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    for (KernelEntry entry : {&VU_H2Back_ReconInter_MbaffEntry, &VU_H2Back_ReconInterAvg_MbaffEntry}) {
        H2BackInterRig rig;
        uint8_t* src = rig.Reference(0, 0);
        std::memset(rig.ReferenceBegin(), 100, rig.ReferenceSize());
        H2BackMotionRecord* m = rig.Motion();
        m[0] = {src, src, src, LumaWord(0, 0, 2, 2), ChromaWord(0, 0, 2, 2)};
        m[1] = {src + 8, nullptr, nullptr, LumaWord(0, 0, 2, 2), 0};
        rig.Record().flags = kH2BackMbFieldMb;
        rig.Record().mcCoverage = 0x55555500u;  // list 1 everywhere
        // List 0 is empty in both streams, so list 1 starts at record 0.
        rig.SetEnds(0, 2, 0, 1);
        for (int b = 0; b < 4; ++b)
            rig.SetRefIdx(1, 0, b & 1, b >> 1, -1, 1);
        // Nine entries per row for a field macroblock and five for a frame one, since field
        // references count each frame twice.
        const int fieldRow = 2 * rig.kRefCountL0 + 1, frameRow = rig.kRefCountL0 + 1;
        // List 1 reference 1 selects row 2, entry 18 with the field row length. Shift 0 and weight
        // 2 give (2 * 100 + 1) >> 1 = 100, and the offset makes it 107. The decoy at entry 10,
        // found with the frame row length, would give 150.
        rig.Weights()[2 * fieldRow] = {0, 2, 0, 2, 0, 2, 7u | 7u << 10 | 7u << 20};
        rig.Weights()[2 * frameRow] = {0, 2, 0, 2, 0, 2, 50u | 50u << 10 | 50u << 20};
        // Only set 2 asks for weighting, so a kernel that consulted another set would leave the
        // samples at 100.
        rig.Params().weightSets[2].mWeightedPieces = 0xFFF;
        ASSERT_EQ(rig.Run(entry, 3, 0), 4);
        const H2BackPlaneSet& planes = rig.Planes(2);
        // Rows are counted with the field's doubled stride from the top of the bottom-field plane,
        // so no 16-row offset is added as in the frame tests.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(planes.lumaBase[y * planes.lumaStride + 16 + x], 107) << x << "," << y;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                ASSERT_EQ(planes.cbBase[y * planes.chromaStride + 8 + x], 107) << x << "," << y;
                ASSERT_EQ(planes.crBase[y * planes.chromaStride + 8 + x], 107) << x << "," << y;
            }
    }
}

// The weighted formula with w0 = w1 = 32, s = 5 and weightRound 1 is the
// default average; an offset field of 0x3FF takes 1 off every sample.
TEST_P(H2BackInterTest, WeightedThirtyTwoAndThirtyTwoIsTheAverageAndOffset3FFIsMinusOne)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    std::vector<uint8_t> pictures[3];
    // Variant 0 is the default average, 1 the weighted formula with offset 0, and 2 the same with
    // offset -1.
    for (int variant = 0; variant < 3; ++variant) {
        H2BackInterRig rig;
        // The fixed seed inside the loop gives the three variants identical references, so their
        // pictures can be compared directly.
        std::mt19937 random(71);
        for (uint8_t* p = rig.ReferenceBegin(); p != rig.ReferenceBegin() + rig.ReferenceSize(); ++p)
            *p = uint8_t(random());
        H2BackMotionRecord* m = rig.Motion();
        const uint8_t* a = rig.Reference(0, 0);
        const uint8_t* b = rig.Reference(3, 20);
        m[0] = {a, a, a + 8, LumaWord(0, 0, 2, 2), ChromaWord(0, 0, 2, 2)};
        m[1] = {a + 8, b, b + 8, LumaWord(0, 0, 2, 2), ChromaWord(0, 0, 2, 2)};
        m[2] = {b, nullptr, nullptr, LumaWord(0, 0, 2, 2), 0};
        m[3] = {b + 8, nullptr, nullptr, LumaWord(0, 0, 2, 2), 0};
        rig.Record().mcCoverage = 0xFFFFFF00u;  // every strip from both lists
        rig.SetEnds(2, 4, 1, 2);
        if (variant > 0) {
            for (int blk = 0; blk < 4; ++blk)
                rig.SetRefIdx(1, 1, blk & 1, blk >> 1, 0, 0);
            const uint32_t offsets = variant == 2 ? 0x3FFu | 0x3FFu << 10 | 0x3FFu << 20 : 0u;
            // Entry 6 is reference 0 in both lists. For samples 10 and 13, (320 + 416 + 32) >> 6
            // is 12, the same as (10 + 13 + 1) >> 1.
            rig.Weights()[1 + 1 * (rig.kRefCountL0 + 1)] = {32, 32, 32, 32, 32, 32, offsets};
            rig.Params().weightSets[0].mWeightedPieces = 0xFFF;
            rig.Params().weightSets[0].mLumaWeightShift = 5;
            rig.Params().weightSets[0].mChromaWeightShift = 5;
        }
        ASSERT_EQ(rig.Run(&VU_H2Back_ReconInterAvgEntry, 3, 0), 4);
        const H2BackPlaneSet& planes = rig.Planes(0);
        for (int y = 0; y < 16; ++y)
            pictures[variant].insert(pictures[variant].end(), planes.lumaBase + (16 + y) * planes.lumaStride + 16,
                                     planes.lumaBase + (16 + y) * planes.lumaStride + 32);
        for (const uint8_t* base : {planes.cbBase, planes.crBase})
            for (int y = 0; y < 8; ++y)
                pictures[variant].insert(pictures[variant].end(), base + (8 + y) * planes.chromaStride + 8,
                                         base + (8 + y) * planes.chromaStride + 16);
    }
    EXPECT_EQ(pictures[1], pictures[0]);
    // The offset is added before clamping, so a sample that is already 0 stays 0.
    for (size_t i = 0; i < pictures[0].size(); ++i)
        ASSERT_EQ(pictures[2][i], std::max(0, pictures[0][i] - 1)) << i;
}

// A legal weight of 127 at denominator 7, given as the single-list entry of
// twice that: 254 x 255 leaves 16 bits. The samples are the standard's
// (253 from 255, 198 from 200); a sum kept in 16 bits wrapped to 0.
TEST_P(H2BackInterTest, LegalWeightsWhoseSumsLeaveSixteenBitsGiveTheStandardsSamples)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    H2BackInterRig rig;
    uint8_t* a = rig.Reference(0, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            a[y * rig.kLumaStride + x] = x < 8 ? 255 : 200;
    H2BackMotionRecord* m = rig.Motion();
    // Each block reads its own quarter of the source, so the 255 and 200 halves keep their places
    // in the picture.
    for (int b = 0; b < 4; ++b)  // one 8x8 record per 8x8 block
        m[b] = {a + 8 * (b >> 1) * rig.kLumaStride + 8 * (b & 1), nullptr, nullptr, LumaWord(0, 0, 2, 1),
                b == 0 ? ChromaWord(0, 0, 2, 2) : 0};
    rig.Record().mcCoverage = 0xAAAAAA00u;  // every strip from list 0
    rig.SetEnds(4, 4, 1, 1);
    for (int blk = 0; blk < 4; ++blk)
        rig.SetRefIdx(1, 1, blk & 1, blk >> 1, 0, -1);
    // For the left half, (254 * 255 + 128) >> 8 = 64898 >> 8 = 253; for the right, (254 * 200 +
    // 128) >> 8 = 50928 >> 8 = 198.
    rig.Weights()[1] = {254, 0, 64, 0, 64, 0, 0};
    auto* round = reinterpret_cast<int16_t*>(rig.Params().scratch);
    for (int k = 0; k < 8; ++k)
        round[k] = 1;
    // Bits 0-7 are the luma strips; chroma is neither weighted nor compared here.
    rig.Params().weightSets[0].mWeightedPieces = 0xFF;
    rig.Params().weightSets[0].mLumaWeightShift = 7;
    // Both kernels run on one rig, as Run resets the ring indices before each entry.
    for (KernelEntry entry : kInterKernels) {
        ASSERT_EQ(rig.Run(entry, 3, 0), 4);
        const H2BackPlaneSet& planes = rig.Planes(0);
        const uint8_t* mb = planes.lumaBase + 16 * (planes.lumaStride + 1);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(mb[y * planes.lumaStride + x], x < 8 ? 253 : 198) << x << "," << y;
    }
}

// Runs each parameterized test once per available form and puts the form's name in the test name.
// The vector-against-scalar test is a plain TEST and picks its forms itself.
INSTANTIATE_TEST_SUITE_P(Forms, H2BackInterTest, testing::ValuesIn(H2LowpassForms()),
                         [](const testing::TestParamInfo<H2LowpassForm>& info) { return std::string(info.param.name); });

}  // namespace
