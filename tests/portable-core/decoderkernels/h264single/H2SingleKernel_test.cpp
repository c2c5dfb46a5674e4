// The kernel frame through the entry points on slices made by the syntax
// writer: the layout signature, statuses and positions at the slice's end
// and at errors, I_PCM samples and records, QP updates, and the faults the
// kernels guard against (reads past the slice, scan-map overruns,
// addresses outside the picture).
#include "portable-core/decoderkernels/h264common/H2MbSummary.h"
#include "portable-core/decoderkernels/h264single/H2_SINGLE.h"
#include "tests/support/decoderkernels/CKernelBitWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostCavlcMbWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostSyntaxWriter.h"
#include "tests/support/decoderkernels/h264host/H2DamagedSliceCases.h"
#include "tests/support/decoderkernels/h264host/H2HostMacroblock.h"
#include "tests/support/decoderkernels/h264single/CH2SingleSliceRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 8, kHeight = 5;

// A writer over one slice of a kWidth x kHeight I picture.
struct SliceWriter {
    CKernelBitWriter bits;
    CH2HostCavlcMbWriter mbs{kWidth, kHeight};
    SliceWriter() { mbs.StartSlice(bits, CH2HostCavlcMbWriter::SliceParams()); }
    // The RBSP so far as a rig slice; End() first for a complete one.
    H2HostPreparedSlice Slice(int32_t qpY = 26) const
    {
        return CH2SingleSliceRig::IntraSlice(kWidth, kHeight, bits.Bytes(), int32_t(bits.Bytes().size() * 8), qpY);
    }
    void End() { mbs.EndSlice(); }
    void Trailing() { CH2HostSyntaxWriter(bits).TrailingBits(); }
};

// Intra_16x16 DC prediction without coded blocks: the cheapest macroblock.
H2HostMacroblock Flat16x16()
{
    H2HostMacroblock mb;
    mb.mbType = 3;  // I_16x16_2_0_0
    return mb;
}

TEST(H2SingleKernel, LayoutSignatureIsTheSharedOne)
{
    uint32_t words[21] = {};
    H2LayoutSignature(words);
    const uint32_t expected[21] = {20, 4, 4, 40, 384, 14312, 32, 48, 32, 16, 32, 816, 880, 64, 112, 96, 1680, 1864,
                                   1152, 3016, 144};
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(words[i], expected[i]) << "word " << i;
}

TEST(H2SingleKernel, SliceOfOnlyTheStopBitEndsAtOnce)
{
    SliceWriter writer;
    writer.End();
    CH2SingleSliceRig rig(kWidth, kHeight);
    H2HostPreparedSlice slice = writer.Slice();
    slice.mbAddr = 9;
    EXPECT_EQ(rig.Run(slice), 9);
    EXPECT_EQ(rig.Context().mStatus, 9);
    EXPECT_EQ(rig.Reader().mBitPos, 0);
    EXPECT_EQ(rig.Context().mPicture->mMbCount, 0);
}

TEST(H2SingleKernel, SliceOverTheRestOfThePictureReturnsTheEnd)
{
    SliceWriter writer;
    for (int i = 0; i < kWidth * kHeight; ++i)
        writer.mbs.Macroblock(Flat16x16());
    const int32_t end = int32_t(writer.bits.BitCount());
    writer.End();
    CH2SingleSliceRig rig(kWidth, kHeight);
    EXPECT_EQ(rig.Run(writer.Slice()), kWidth * kHeight);
    EXPECT_EQ(rig.Context().mPicture->mMbCount, kWidth * kHeight);
    // The end address stops the loop before the trailing bits are looked at.
    EXPECT_EQ(rig.Reader().mBitPos, end);
    EXPECT_TRUE(rig.Picture().MarginsIntact());
}

// A slice-group map that skips addresses: the kernel visits exactly its
// addresses and finds their columns (Intra_16x16 DC macroblocks without
// levels parse the same whatever their neighbours).
TEST(H2SingleKernel, NextAddressMapIsFollowed)
{
    const std::vector<int32_t> visited = {0, 2, 5, 9, 10, 17, 23, 31, 38};
    SliceWriter writer;
    for (size_t i = 0; i < visited.size(); ++i)
        writer.mbs.Macroblock(Flat16x16());
    writer.End();
    H2HostPreparedSlice slice = writer.Slice(20);
    for (int32_t& next : slice.nextMbAddr)
        next = kWidth * kHeight;
    for (size_t i = 0; i + 1 < visited.size(); ++i)
        slice.nextMbAddr[size_t(visited[i])] = visited[i + 1];
    CH2SingleSliceRig rig(kWidth, kHeight);
    EXPECT_EQ(rig.Run(slice), kWidth * kHeight);
    EXPECT_EQ(rig.Context().mPicture->mMbCount, int32_t(visited.size()));
    for (int a = 0; a < kWidth * kHeight; ++a) {
        const bool expected = std::find(visited.begin(), visited.end(), a) != visited.end();
        EXPECT_EQ(rig.Picture().MbInfo(0, a % kWidth, a / kWidth).mQpAndFlags, expected ? 0x80 | 20 : 0) << a;
    }
}

// A slice whose geometry or addresses are damaged stops with the complement
// of the address before it writes outside the picture: without columns the
// row search would never end, and a negative address, one past the last row
// or one behind the row reached would place the macroblock outside the
// planes and records. The data holds a row of macroblocks more than the
// picture, so that an end past the picture finds some to decode.
TEST(H2SingleKernel, AddressesOutsideThePictureAreRefused)
{
    constexpr int32_t kSize = kWidth * kHeight;
    std::vector<H2DamagedSliceCase> cases = H2DamagedSliceGeometry(kWidth, kSize);
    cases.push_back({"next address gone back to the row above",
                     [](H2HostPreparedSlice& s) { s.nextMbAddr[9] = 3; }, ~3, 10});
    cases.push_back({"end past the last row",
                     [](H2HostPreparedSlice& s) {
                         s.endMbAddr = kSize + kWidth;
                         s.nextMbAddr.resize(size_t(s.endMbAddr));
                         for (int32_t a = 0; a < s.endMbAddr; ++a)
                             s.nextMbAddr[size_t(a)] = a + 1;
                     },
                     ~kSize, kSize});
    CKernelBitWriter bits;
    CH2HostCavlcMbWriter mbs(kWidth, kHeight + 1);
    mbs.StartSlice(bits, CH2HostCavlcMbWriter::SliceParams());
    for (int i = 0; i < kSize + kWidth; ++i)
        mbs.Macroblock(Flat16x16());
    mbs.EndSlice();
    for (const H2DamagedSliceCase& c : cases) {
        H2HostPreparedSlice slice =
            CH2SingleSliceRig::IntraSlice(kWidth, kHeight, bits.Bytes(), int32_t(bits.Bytes().size() * 8), 26);
        c.damage(slice);
        CH2SingleSliceRig rig(kWidth, kHeight);
        EXPECT_EQ(rig.Run(slice), c.result) << c.what;
        EXPECT_EQ(rig.Context().mPicture->mMbCount, c.macroblocks) << c.what;
        EXPECT_TRUE(rig.Picture().MarginsIntact()) << c.what;
        // The record rows around the picture's stay as they were.
        for (int x = -1; x <= kWidth; ++x)
            for (int row : {-1, kHeight})
                EXPECT_EQ(rig.Picture().MbInfo(0, x, row).mQpAndFlags, 0) << c.what << " " << x << "," << row;
    }
}

TEST(H2SingleKernel, MalformedMbTypeStopsWithTheComplementAndKeepsEarlierMacroblocks)
{
    for (uint32_t codeNum : {26u, 1000u}) {
        SliceWriter writer;
        for (int i = 0; i < 37; ++i)
            writer.mbs.Macroblock(Flat16x16());
        const size_t before = writer.bits.BitCount();
        CH2HostSyntaxWriter(writer.bits).Ue(codeNum);
        const size_t after = writer.bits.BitCount();
        writer.Trailing();
        CH2SingleSliceRig rig(kWidth, kHeight);
        EXPECT_EQ(rig.Run(writer.Slice()), -38) << codeNum;
        EXPECT_EQ(rig.Context().mPicture->mMbCount, 37);
        EXPECT_EQ(rig.Reader().mBitPos, int32_t(after)) << "after the element";
        EXPECT_GT(after, before);
        for (int a = 0; a < 37; ++a)
            EXPECT_EQ(rig.Picture().MbInfo(0, a % kWidth, a / kWidth).mQpAndFlags, 0x80 | 26) << a;
        EXPECT_EQ(rig.Picture().MbInfo(0, 37 % kWidth, 37 / kWidth).mQpAndFlags, 0);
    }
}

TEST(H2SingleKernel, ExpGolombWithMoreThan24LeadingZerosFailsAtTheCodeStart)
{
    SliceWriter writer;
    writer.mbs.Macroblock(Flat16x16());
    const int32_t start = int32_t(writer.bits.BitCount());
    writer.bits.PutBits(0, 25);
    writer.bits.PutBits(1, 1);
    writer.bits.PutBits(0, 25);
    writer.Trailing();
    CH2SingleSliceRig rig(kWidth, kHeight);
    EXPECT_EQ(rig.Run(writer.Slice()), ~1);
    EXPECT_EQ(rig.Reader().mBitPos, start);
}

TEST(H2SingleKernel, PcmSamplesLandUnchangedAndRecordQpZero)
{
    SliceWriter writer;
    writer.mbs.Macroblock(Flat16x16());
    writer.mbs.Macroblock(H2HostPcmMacroblock(3));
    H2HostMacroblock next = Flat16x16();
    next.mbQpDelta = 4;
    writer.mbs.Macroblock(next);
    writer.End();
    CH2SingleSliceRig rig(kWidth, kHeight);
    H2HostPreparedSlice slice = writer.Slice(30);
    slice.endMbAddr = 3;
    EXPECT_EQ(rig.Run(slice), 3);
    const H2StructureView& frame = rig.Picture().View(0);
    const H2HostMacroblock pcm = H2HostPcmMacroblock(3);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(frame.mPlaneY[y * frame.mStrideY + 16 + x], pcm.pcm[16 * y + x]);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(frame.mPlaneCb[y * frame.mStrideCb + 8 + x], pcm.pcm[256 + 8 * y + x]);
            ASSERT_EQ(frame.mPlaneCr[y * frame.mStrideCr + 8 + x], pcm.pcm[320 + 8 * y + x]);
        }
    // QP 0 for deblocking, intra; the QP carries on to the next macroblock.
    const H2MbInfo& info = rig.Picture().MbInfo(0, 1, 0);
    EXPECT_EQ(info.mQpAndFlags, 0x80);
    EXPECT_EQ(info.mCodedBlocks, 0);
    EXPECT_EQ(rig.Picture().MbInfo(0, 2, 0).mQpAndFlags, 0x80 | 34);
    EXPECT_EQ(rig.Context().mQpY, 34);
    // Its summary: intra (type info bit 10) and the I_PCM class; counts 16, modes 2.
    EXPECT_EQ(rig.Arrays().TopSummaries()[2], kH2SummaryClassPcm | kH2SummaryIntraChroma);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rig.Arrays().TopCoeffCounts()[8 * 1 + i], 16) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rig.Arrays().TopIntraModes()[4 * 2 + i], 2) << i;
}

TEST(H2SingleKernel, PcmNeedsZeroAlignmentBitsAndRoom)
{
    // A one among the alignment bits.
    {
        SliceWriter writer;
        writer.mbs.Macroblock(H2HostPcmMacroblock(1));
        writer.End();
        std::vector<uint8_t> bytes = writer.bits.Bytes();
        // ue(25) is 9 bits: the alignment bits are bits 9..15.
        bytes[1] |= 0x01;
        H2HostPreparedSlice slice =
            CH2SingleSliceRig::IntraSlice(kWidth, kHeight, bytes, int32_t(bytes.size() * 8), 26);
        CH2SingleSliceRig rig(kWidth, kHeight);
        EXPECT_EQ(rig.Run(slice), ~0);
        EXPECT_EQ(rig.Reader().mBitPos, 16);
    }
    // Exactly 3072 bits left is enough; one byte fewer is not.
    for (int cut : {0, 1}) {
        SliceWriter writer;
        writer.mbs.Macroblock(H2HostPcmMacroblock(1));
        std::vector<uint8_t> bytes = writer.bits.Bytes();
        bytes.resize(bytes.size() - size_t(cut));
        H2HostPreparedSlice slice =
            CH2SingleSliceRig::IntraSlice(kWidth, kHeight, bytes, int32_t(bytes.size() * 8), 26);
        slice.endMbAddr = 1;
        CH2SingleSliceRig rig(kWidth, kHeight);
        EXPECT_EQ(rig.Run(slice), cut == 0 ? 1 : ~0) << cut;
        EXPECT_EQ(rig.Reader().mBitPos, cut == 0 ? 16 + 3072 : 16);
    }
}

TEST(H2SingleKernel, QpDeltaBoundsAndWrap)
{
    const struct {
        int32_t qp, delta, status, after;
    } cases[] = {{0, -26, 1, 26}, {51, 25, 1, 24}, {20, 26, ~0, 20}, {20, -27, ~0, 20}};
    for (const auto& c : cases) {
        SliceWriter writer;
        H2HostMacroblock mb = Flat16x16();
        mb.mbQpDelta = c.delta;
        writer.mbs.Macroblock(mb);
        writer.End();
        H2HostPreparedSlice slice = writer.Slice(c.qp);
        slice.endMbAddr = 1;
        CH2SingleSliceRig rig(kWidth, kHeight);
        EXPECT_EQ(rig.Run(slice), c.status) << c.qp << " " << c.delta;
        EXPECT_EQ(rig.Context().mQpY, c.after) << c.qp << " " << c.delta;
    }
}

// TotalCoeff + total_zeros = 16 in a 15-coefficient Intra_16x16 AC block
// would place a level one entry beyond the block's scan map.
TEST(H2SingleKernel, AcBlockReachingPastItsScanMapIsAnError)
{
    SliceWriter writer;
    CH2HostSyntaxWriter out(writer.bits);
    out.Ue(1 + 0 + 12);  // I_16x16_0_0_1: vertical, chroma 0, luma 15
    out.Ue(0);           // intra_chroma_pred_mode
    out.Se(0);           // mb_qp_delta
    const int16_t none[16] = {};
    CH2HostCavlcMbWriter::ResidualBlock(out, none, 0);  // DC
    int16_t last[16] = {};
    last[15] = 1;  // TotalCoeff 1, total_zeros 15
    EXPECT_EQ(CH2HostCavlcMbWriter::ResidualBlock(out, last, 0), 1);
    writer.Trailing();
    CH2SingleSliceRig rig(kWidth, kHeight);
    EXPECT_EQ(rig.Run(writer.Slice()), ~0);
}

}  // namespace
