// The write extent of the secondary output stages against guard pages: the
// planar windows under the half-macroblock crop start exactly 16 luma (8
// chroma) bytes before the origin, a second field's lines reach the spare
// line below a frame-sized window; the half-size groups write nothing for a
// field picture and stop at its first macroblock.
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kFixture = std::string(PONTARO_DECODERKERNEL_FIXTURES) + "/mpeg1-352x288-intra.m1v";

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The fixture's pictures decoded as second fields of a field picture (the
// fixture's one slice a picture covers the field's 9 rows and is stopped at its limit).
void AsSecondField(QVMpeg1SliceJob&, QVMpeg1PictureParams& p)
{
    p.flags = (p.flags & ~QVMPEG1_FRAME_PICTURE) | QVMPEG1_SECOND_FIELD_LINES;
    p.mbLimit = p.mbWidth * (p.mbHeight / 2);
}

struct Written {
    std::vector<QVMpeg1SliceRecord> records;
    std::vector<std::vector<uint8_t>> luma;
};

Written DecodeWithOutput(QVMpeg1Entry entry, bool packed, bool half, int cropX, int cropY, bool flushStart,
            CQVMpeg1SliceKernelAdapter::Adjust adjust = {})
{
    CQVMpeg1SliceKernelAdapter kernel(entry);
    kernel.SetOutput(packed, half, cropX, cropY, flushStart);
    kernel.SetAdjust(std::move(adjust));
    CMpegVideoHost host(kernel);
    host.Decode(ReadFile(kFixture));
    kernel.FinishPicture();
    EXPECT_EQ(kernel.MalformedResults(), 0);
    return {kernel.Records(), kernel.OutputsByPicture(0)};
}

TEST(QVMpeg1StageGuards, HalfMacroblockCropWritesFromTheLeadingGuard)
{
    for (QVMpeg1Entry entry : {VU_QVMpeg1_DecodeISlice_Planar420Entry, VU_QVMpeg1_DecodeISlice_Planar420FilteredEntry,
                               VU_QVMpeg1_DecodeISliceMap_Planar420FilteredEntry}) {
        for (int cropX : {8, 24}) {
            const Written w = DecodeWithOutput(entry, false, false, cropX, 16, true);
            ASSERT_FALSE(w.luma.empty());
            // The first column lands in the 16 bytes before the origin.
            EXPECT_NE(w.luma[0][0], CKernelGuardedBuffer::kPoison);
        }
    }
}

TEST(QVMpeg1StageGuards, ASecondFieldReachesTheSpareLineBelowTheWindow)
{
    struct Case {
        QVMpeg1Entry entry;
        bool packed;
    };
    for (const Case& c : {Case{VU_QVMpeg1_DecodeISlice_Packed422Entry, true},
                          Case{VU_QVMpeg1_DecodeISlice_Planar420Entry, false},
                          Case{VU_QVMpeg1_DecodeISlice_Planar420FilteredEntry, false}}) {
        const Written w = DecodeWithOutput(c.entry, c.packed, false, 0, 0, false, AsSecondField);
        ASSERT_FALSE(w.records.empty());
        // The slice goes on past the field's last address, which ends it there.
        for (const QVMpeg1SliceRecord& r : w.records)
            EXPECT_EQ(r.result, uint32_t(r.mbLimit)) << std::hex << r.result;
        // Line 0 belongs to the other field, line 2 is the second field's first.
        ASSERT_FALSE(w.luma.empty());
        const size_t stride = w.luma[0].size() / 288;
        EXPECT_EQ(w.luma[0][0], CKernelGuardedBuffer::kPoison);
        EXPECT_NE(w.luma[0][2 * stride + 16], CKernelGuardedBuffer::kPoison);
    }
}

TEST(QVMpeg1StageGuards, HalfSizeGroupsStopAtAFieldPicturesFirstMacroblock)
{
    struct Case {
        QVMpeg1Entry entry;
        bool packed;
    };
    for (const Case& c : {Case{VU_QVMpeg1_DecodeISlice_Packed422HalfEntry, true},
                          Case{VU_QVMpeg1_DecodeISliceMap_Packed422HalfEntry, true},
                          Case{VU_QVMpeg1_DecodeISlice_Planar420HalfEntry, false},
                          Case{VU_QVMpeg1_DecodeISliceMap_Planar420HalfEntry, false}}) {
        const Written w = DecodeWithOutput(c.entry, c.packed, true, 0, 0, false, AsSecondField);
        ASSERT_FALSE(w.records.empty());
        for (const QVMpeg1SliceRecord& r : w.records) {
            EXPECT_EQ(r.result, 0u);
            EXPECT_EQ(r.firstMbAddress, 0);
            EXPECT_EQ(r.macroblocks, 0);
            EXPECT_EQ(r.bitPositionAfter, r.bitPositionBefore);
        }
        for (const std::vector<uint8_t>& window : w.luma)
            for (uint8_t b : window)
                ASSERT_EQ(b, CKernelGuardedBuffer::kPoison);
    }
}

}  // namespace
