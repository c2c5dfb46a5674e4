// What the map kernels record: a macroblock whose reconstructed luma exceeds
// the threshold sets its bit, one at the threshold or with only chroma above
// it sets none, in every output group; the samples are saturated to 255.
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2TestStream.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(QVMpeg1Reconstruction, LumaAboveTheThresholdIsSaturatedAndMarkedInTheMap)
{
    MpegSyntheticSequence sequence;
    sequence.mpeg1 = true;
    sequence.width = 160;
    sequence.height = 16;
    // Ten macroblocks in a row; per macroblock the luma and Cb DC predictors (sample = 128 + it).
    const int luma[10] = {0, 0, 172, 0, 0, 127, 0, 0, 0, 172};
    const int cb[10] = {0, 0, 0, 0, 172, 0, 0, 0, 0, 0};
    CMpeg2TestStream stream(sequence, MpegSyntheticPicture{});
    stream.Slice(1, 4);
    for (int m = 0; m < 10; ++m) {
        MpegSyntheticMacroblock mb = stream.Intra(1, luma[m] - (m ? luma[m - 1] : 0));
        mb.blocks[4].dcDifferential = cb[m] - (m ? cb[m - 1] : 0);
        stream.Macroblock(mb);
    }
    struct Case {
        const char* name;
        QVMpeg1Entry entry;
        bool output, packed, half;
    };
    const Case cases[] = {
        {"GA", VU_QVMpeg1_DecodeISliceMapEntry, false, false, false},
        {"GB", VU_QVMpeg1_DecodeISliceMap_Packed422Entry, true, true, false},
        {"GD", VU_QVMpeg1_DecodeISliceMap_Packed422HalfEntry, true, true, true},
        {"GE", VU_QVMpeg1_DecodeISliceMap_Planar420Entry, true, false, false},
        {"GF", VU_QVMpeg1_DecodeISliceMap_Planar420FilteredEntry, true, false, false},
        {"GG", VU_QVMpeg1_DecodeISliceMap_Planar420HalfEntry, true, false, true},
    };
    for (const Case& c : cases) {
        CQVMpeg1SliceKernelAdapter kernel(c.entry);
        if (c.output)
            kernel.SetOutput(c.packed, c.half, 0, 0);
        CMpegVideoHost host(kernel);
        host.Decode(stream.Bytes());
        ASSERT_EQ(kernel.Records().size(), 1u) << c.name;
        EXPECT_EQ(kernel.Records()[0].result, QVMPEG1_RESULT_START_CODE | 10) << c.name;
        ASSERT_EQ(kernel.LumaMaps().size(), 1u) << c.name;
        // 300 in macroblocks 2 and 9 (bit 0x80 >> (A & 7) of byte A >> 3); 255 in 5 and Cb 300 in 4 mark nothing.
        EXPECT_EQ(kernel.LumaMaps()[0], (std::vector<uint8_t>{0x20, 0x40})) << c.name;
        const MpegDecodedFrame& f = host.Frames().at(0);
        for (int m = 0; m < 10; ++m) {
            EXPECT_EQ(f.planes[0][size_t(5 * 160 + 16 * m + 9)], std::min(128 + luma[m], 255)) << c.name << " " << m;
            EXPECT_EQ(f.planes[1][size_t(3 * 80 + 8 * m + 2)], std::min(128 + cb[m], 255)) << c.name << " " << m;
        }
    }
}

TEST(QVMpeg1Reconstruction, KernelsWithoutTheMapLeaveItClear)
{
    MpegSyntheticSequence sequence;
    sequence.mpeg1 = true;
    sequence.width = 64;
    sequence.height = 16;
    CMpeg2TestStream stream(sequence, MpegSyntheticPicture{});
    stream.Slice(1, 4);
    for (int m = 0; m < 4; ++m)
        stream.Macroblock(stream.Intra(1, m == 0 ? 172 : 0));
    for (QVMpeg1Entry entry : {VU_QVMpeg1_DecodeISliceEntry, VU_QVMpeg1_DecodeISlice_Mpeg2Entry}) {
        CQVMpeg1SliceKernelAdapter kernel(entry);
        CMpegVideoHost host(kernel);
        host.Decode(stream.Bytes());
        ASSERT_EQ(kernel.LumaMaps().size(), 1u);
        EXPECT_EQ(kernel.LumaMaps()[0], (std::vector<uint8_t>{0}));
    }
}

}  // namespace
