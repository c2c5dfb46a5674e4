// The CABAC I kernel frame through the entry point on slices from the CABAC
// writer: the start of the arithmetic decoder, the slice's end by
// end_of_slice_flag and by the end address, the restart behind I_PCM
// samples, and a slice cut short with nothing behind its data.
#include "portable-core/decoderkernels/h264single/H2_SINGLE.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacIntraWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacTables.h"
#include "tests/support/decoderkernels/h264host/H2HostMacroblock.h"
#include "tests/support/decoderkernels/h264single/CH2SingleSliceRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 6, kHeight = 4, kQp = 28;

H2HostMacroblock Flat16x16()
{
    H2HostMacroblock mb;
    mb.mbType = 3;  // I_16x16_2_0_0
    return mb;
}

// Intra_16x16 DC with luma and chroma DC levels: many bins per macroblock.
H2HostMacroblock Busy(std::mt19937& random)
{
    H2HostMacroblock mb;
    mb.mbType = 7;  // I_16x16_2_1_0
    for (int16_t& v : mb.lumaDc)
        v = int16_t(int(random() % 7) - 3);
    for (auto& block : mb.chromaDc)
        for (int16_t& v : block)
            v = int16_t(int(random() % 5) - 2);
    return mb;
}

// slice data from the writer (prefix: bytes before it, bitPos its start) as
// a rig slice of a CABAC I kernel.
H2HostPreparedSlice CabacSlice(const std::vector<uint8_t>& bytes, int32_t bitPos = 0)
{
    H2HostPreparedSlice slice =
        CH2SingleSliceRig::IntraSlice(kWidth, kHeight, bytes, int32_t(bytes.size() * 8), kQp);
    slice.kind = H2KernelKind::CabacI;
    slice.cabac = true;
    slice.bitPos = bitPos;
    CH2HostCabacTables::InitContexts(true, 0, kQp, slice.cabacContexts);
    return slice;
}

std::vector<uint8_t> Write(const std::vector<H2HostMacroblock>& mbs, std::vector<uint8_t> header = {})
{
    CH2HostCabacIntraWriter writer(kWidth, kHeight);
    writer.StartSlice(header, 0, kQp, false);
    for (size_t i = 0; i < mbs.size(); ++i)
        writer.Macroblock(mbs[i], i + 1 == mbs.size());
    return writer.Finish();
}

TEST(H2SingleCabacKernel, EndOfSliceFlagAndEndAddressEndNormallyAtAByte)
{
    std::mt19937 random(5);
    for (size_t count : {size_t(1), size_t(10), size_t(kWidth * kHeight)}) {
        std::vector<H2HostMacroblock> mbs;
        for (size_t i = 0; i < count; ++i)
            mbs.push_back(i % 3 == 1 ? H2HostPcmMacroblock(uint8_t(i)) : Busy(random));
        const std::vector<uint8_t> bytes = Write(mbs);
        CH2SingleSliceRig rig(kWidth, kHeight);
        EXPECT_EQ(rig.Run(CabacSlice(bytes)), int32_t(count)) << count;
        EXPECT_EQ(rig.Context().mPicture->mMbCount, int32_t(count));
        EXPECT_EQ(rig.Reader().mBitPos % 8, 0);
        EXPECT_LE(rig.Reader().mBitPos, int32_t(bytes.size() * 8));
        EXPECT_TRUE(rig.Picture().MarginsIntact());
    }
}

// The start: alignment bits from bit 5, and the first nine bits 510 or 511.
TEST(H2SingleCabacKernel, StartChecksAlignmentAndTheFirstOffset)
{
    const std::vector<uint8_t> body = Write({Flat16x16()});
    struct Case {
        const char* what;
        std::vector<uint8_t> prefix;  // bytes before the body
        int32_t bitPos;
        bool fromBody;  // else the data is the prefix alone, then zeros
        int32_t status;
        int32_t bitPosAfter;
    } cases[] = {
        {"byte-aligned", {}, 0, true, 1, -1},
        {"ones from bit 5", {0xA7}, 5, true, 1, -1},
        {"a zero among them", {0xA5}, 5, true, ~0, 0},
        {"offset 510", {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}, 0, false, ~0, 32},
        {"offset 511 near the end", {0xFF, 0x80}, 0, false, ~0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> data = c.prefix;
        if (c.fromBody)
            data.insert(data.end(), body.begin(), body.end());
        CH2SingleSliceRig rig(kWidth, kHeight);
        H2HostPreparedSlice slice = CabacSlice(data, c.bitPos);
        EXPECT_EQ(rig.Run(slice), c.status);
        if (c.bitPosAfter >= 0) {
            EXPECT_EQ(rig.Reader().mBitPos, c.bitPosAfter);
        } else {
            EXPECT_EQ(rig.Reader().mBitPos % 8, 0);
        }
    }
}

// An offset of 510 behind the samples: the I_PCM macroblock's complement,
// its samples already in the picture.
TEST(H2SingleCabacKernel, RestartBehindPcmSamplesFailsOnOffset510)
{
    const H2HostMacroblock pcm = H2HostPcmMacroblock(40);
    std::vector<uint8_t> bytes = Write({Flat16x16(), pcm, Flat16x16()});
    const auto at = std::search(bytes.begin(), bytes.end(), pcm.pcm, pcm.pcm + 384);
    ASSERT_NE(at, bytes.end());
    const size_t after = size_t(at - bytes.begin()) + 384;
    {
        CH2SingleSliceRig rig(kWidth, kHeight);
        EXPECT_EQ(rig.Run(CabacSlice(bytes)), 3);
    }
    bytes.resize(std::max(bytes.size(), after + 4));
    std::memcpy(bytes.data() + after, "\xFF\x00\x00\x00", 4);
    CH2SingleSliceRig rig(kWidth, kHeight);
    EXPECT_EQ(rig.Run(CabacSlice(bytes)), ~1);
    EXPECT_EQ(rig.Context().mPicture->mMbCount, 1);
    const std::vector<uint8_t> frame = rig.Picture().FrameBytes();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(frame[size_t(y * kWidth * 16 + 16 + x)], pcm.pcm[16 * y + x]) << y << " " << x;
}

// Cut mid-macroblock with the guard page right behind the last byte: the
// engine reads zero bits past the end instead of the bytes behind it, and
// the data-end check after end_of_slice_flag ends the slice.
TEST(H2SingleCabacKernel, SliceCutWithNothingBehindItEndsWithAComplement)
{
    std::mt19937 random(6);
    std::vector<H2HostMacroblock> mbs;
    for (int i = 0; i < kWidth * kHeight; ++i)
        mbs.push_back(Busy(random));
    const std::vector<uint8_t> bytes = Write(mbs);
    for (size_t cut = 1; cut < bytes.size(); cut += 1 + bytes.size() / 17) {
        SCOPED_TRACE(cut);
        H2HostPreparedSlice slice = CabacSlice(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        slice.data.resize(cut);  // no spare bytes: the guard page follows
        CH2SingleSliceRig rig(kWidth, kHeight);
        const int32_t status = rig.Run(slice);
        EXPECT_LT(status, 0);
        EXPECT_LE(~status, kWidth * kHeight);
        EXPECT_LE(rig.Reader().mBitPos, int32_t(cut * 8));
        EXPECT_EQ(rig.Reader().mBitPos % 8, 0);
        EXPECT_TRUE(rig.Picture().MarginsIntact());
    }
}

}  // namespace
