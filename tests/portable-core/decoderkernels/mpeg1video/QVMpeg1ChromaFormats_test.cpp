// The output stages on the chroma formats beside 4:2:0: the packed groups
// convert 4:2:2, and every group leaves its window untouched for a format it
// does not convert (4:4:4 in all of them, 4:2:2 in the planar ones), while
// the picture planes are decoded as the kernel without output decodes them.
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2TestStream.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Mean of two samples with halves rounded up: 3 and 4 give 4. The sum is taken in int, so 255 and
// 255 do not wrap before the shift.
uint8_t Avg(int a, int b)
{
    return uint8_t((a + b + 1) >> 1);
}

// 64x48 (4 x 3 macroblocks), every block with its own DC and a few AC
// coefficients, so that each sample shows where it came from.
std::vector<uint8_t> TexturedStream(int chromaFormat)
{
    MpegSyntheticSequence sequence;
    sequence.chromaFormat = chromaFormat;
    MpegSyntheticPicture picture;
    CMpeg2TestStream stream(sequence, picture);
    for (int row = 1; row <= 3; ++row) {
        stream.Slice(row, 4);
        for (int column = 0; column < 4; ++column) {
            MpegSyntheticMacroblock mb = stream.Intra(1);
            // The number of blocks follows the chroma format, eight for 4:2:2 and twelve for
            // 4:4:4, so the loop takes it from the macroblock.
            for (size_t b = 0; b < mb.blocks.size(); ++b) {
                // The sign flips with each block, column and row, which keeps the DC predictors
                // from drifting out of range. In row 1, column 0 the four luma differentials are
                // 3, -4, 5 and -6, together -2; column 1 has them negated and brings the predictor
                // back.
                const int sign = (b + size_t(column) + size_t(row)) % 2 ? 1 : -1;
                mb.blocks[b].dcDifferential = sign * int(3 + b % 5);
                // Each pair is a zero run and a level. The first lands at scan position 1, the
                // second skips one and lands at 3, the third lands at 4 to 7 depending on the
                // block.
                mb.blocks[b].coefficients = {{0, sign * 4}, {1, -3}, {int(b % 4), 2}};
            }
            stream.Macroblock(mb);
        }
    }
    return stream.Bytes();
}

struct Case {
    const char* name;
    QVMpeg1Entry entry;
    bool packed, half;
    int chromaFormat;
    // When false, each byte of the output window must still hold the poison value after decoding.
    bool converts;
};

TEST(QVMpeg1ChromaFormats, PackedGroupsConvert422AndNoGroupWritesAFormatItDoesNotConvert)
{
    const Case cases[] = {
        {"GB 4:2:2", VU_QVMpeg1_DecodeISlice_Packed422Entry, true, false, 2, true},
        {"GB map 4:2:2", VU_QVMpeg1_DecodeISliceMap_Packed422Entry, true, false, 2, true},
        {"GD 4:2:2", VU_QVMpeg1_DecodeISlice_Packed422HalfEntry, true, true, 2, true},
        {"GB 4:4:4", VU_QVMpeg1_DecodeISlice_Packed422Entry, true, false, 3, false},
        {"GB map 4:4:4", VU_QVMpeg1_DecodeISliceMap_Packed422Entry, true, false, 3, false},
        {"GD 4:4:4", VU_QVMpeg1_DecodeISlice_Packed422HalfEntry, true, true, 3, false},
        {"GE 4:2:2", VU_QVMpeg1_DecodeISlice_Planar420Entry, false, false, 2, false},
        {"GF 4:4:4", VU_QVMpeg1_DecodeISlice_Planar420FilteredEntry, false, false, 3, false},
        {"GG 4:2:2", VU_QVMpeg1_DecodeISlice_Planar420HalfEntry, false, true, 2, false},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = TexturedStream(c.chromaFormat);
        // The kernel without output stages gives the reference planes and slice results that the
        // run with output is held to.
        CQVMpeg1SliceKernelAdapter plainKernel(VU_QVMpeg1_DecodeISliceEntry);
        CMpegVideoHost plainHost(plainKernel);
        plainHost.Decode(bytes);
        ASSERT_EQ(plainHost.Frames().size(), 1u) << c.name;
        const MpegDecodedFrame& f = plainHost.Frames()[0];
        // With one slice a row and four macroblocks in each, a slice has to end at the first
        // address of the next row: 4, 8 and 12 for rows 1 to 3.
        for (const QVMpeg1SliceRecord& r : plainKernel.Records())
            ASSERT_EQ(r.result, QVMPEG1_RESULT_START_CODE | uint32_t(r.sliceRow * 4)) << c.name;

        CQVMpeg1SliceKernelAdapter kernel(c.entry);
        kernel.SetOutput(c.packed, c.half, 0, 0);
        CMpegVideoHost host(kernel);
        host.Decode(bytes);
        kernel.FinishPicture();
        ASSERT_EQ(host.Frames().size(), 1u) << c.name;
        // Checked for the converting and the refusing cases alike: an output stage must not change
        // the decoded picture.
        for (int p = 0; p < 3; ++p)
            ASSERT_EQ(host.Frames()[0].planes[p], f.planes[p]) << c.name << " plane " << p;
        // The sizes must agree before the loop pairs the records by index.
        ASSERT_EQ(kernel.Records().size(), plainKernel.Records().size()) << c.name;
        for (size_t i = 0; i < kernel.Records().size(); ++i)
            EXPECT_EQ(kernel.Records()[i].result, plainKernel.Records()[i].result) << c.name;

        for (int p = 0; p < 3; ++p) {
            // A plane without a positive stride has no output window to look at.
            if (kernel.OutputStride(p) <= 0)
                continue;
            const std::vector<uint8_t>& out = kernel.OutputsByPicture(p)[0];
            if (!c.converts) {
                for (size_t i = 0; i < out.size(); ++i)
                    ASSERT_EQ(out[i], CKernelGuardedBuffer::kPoison) << c.name << " plane " << p << " byte " << i;
                continue;
            }
            // The expected samples come from the plain decode, not from the kernel under test. The
            // converting cases are all packed, so the comparison below reads plane 0's stride.
            auto Y = [&](int x, int y) { return int(f.planes[0][size_t(y * f.width + x)]); };
            auto C = [&](int plane, int x, int y) { return int(f.planes[plane][size_t(y * f.chromaWidth + x)]); };
            const size_t stride = size_t(kernel.OutputStride(0));
            for (int line = 0; line < kernel.OutputLines(0); ++line) {
                for (int x = 0; x < int(stride / 2); ++x) {
                    const size_t at = size_t(line) * stride + size_t(2 * x);
                    // Each luma sample takes two bytes, chroma first; even x carries plane 1 and
                    // odd x plane 2. For x = 5 the bytes are 10 and 11, and the full-size chroma
                    // is sample 2 of plane 2.
                    const int chromaPlane = 1 + x % 2;
                    int chroma, luma;
                    if (c.half) {
                        // 4:2:2 chroma line 2i serves output line i.
                        const int cx = 2 * (x / 2);
                        // Half size averages horizontal neighbours only and takes just the even
                        // source lines. For x = 5 the chroma is the mean of samples 4 and 5, the
                        // luma that of samples 10 and 11.
                        chroma = Avg(C(chromaPlane, cx, 2 * line), C(chromaPlane, cx + 1, 2 * line));
                        luma = Avg(Y(2 * x, 2 * line), Y(2 * x + 1, 2 * line));
                    } else {
                        chroma = C(chromaPlane, x / 2, line);
                        luma = Y(x, line);
                    }
                    ASSERT_EQ(out[at], chroma) << c.name << " line " << line << " x " << x;
                    ASSERT_EQ(out[at + 1], luma) << c.name << " line " << line << " x " << x;
                }
            }
        }
    }
}

}  // namespace
