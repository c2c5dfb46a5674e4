// The I-slice kernel with the MPEG-2 coefficient rules on writer-made MPEG-2
// slices: mismatch control sets the last coefficient of a block whose sum is
// even (seen through an 11-bit DC that lands halfway between two samples,
// against the core's inverse DCT of the block with and without it),
// concealment vectors are read, and an invalid concealment motion_code ends
// the call as in the MPEG-2 unit's intra kernel.
#include "portable-core/decoderkernels/mpeg1video/QVMpeg1SliceFront.h"
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegBlockStages.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2TestStream.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct Decoded {
    std::vector<uint32_t> results;
    std::vector<int32_t> bitPositions;
    std::vector<MpegDecodedFrame> frames;
};

Decoded DecodeOurs(const std::vector<uint8_t>& bytes, QVMpeg1Entry entry)
{
    CQVMpeg1SliceKernelAdapter kernel(entry);
    CMpegVideoHost host(kernel);
    host.Decode(bytes);
    EXPECT_EQ(kernel.MalformedResults(), 0);
    Decoded d{{}, {}, host.Frames()};
    for (const QVMpeg1SliceRecord& r : kernel.Records()) {
        d.results.push_back(r.result);
        d.bitPositions.push_back(r.bitPositionAfter);
    }
    return d;
}

Decoded DecodeMpeg2Unit(const std::vector<uint8_t>& bytes)
{
    CMpeg2SliceKernelAdapter kernel;
    CMpegVideoHost host(kernel);
    host.Decode(bytes);
    Decoded d{{}, {}, host.Frames()};
    for (const Mpeg2SliceRecord& r : kernel.Records()) {
        d.results.push_back(r.result);
        d.bitPositions.push_back(r.bitOffsetAfter);
    }
    return d;
}

void ExpectSame(const Decoded& ours, const Decoded& theirs, const char* what)
{
    ASSERT_EQ(ours.frames.size(), 1u) << what;
    ASSERT_EQ(theirs.frames.size(), 1u) << what;
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(ours.frames[0].planes[c], theirs.frames[0].planes[c]) << what << " plane " << c;
    EXPECT_EQ(ours.results, theirs.results) << what;
    EXPECT_EQ(ours.bitPositions, theirs.bitPositions) << what;
}

// 64x48, intra_dc_precision 11 bits, every block DC only with the DC 1024 + the first differential.
std::vector<uint8_t> DcOnlyStream(int dcDifferential)
{
    MpegSyntheticSequence sequence;
    MpegSyntheticPicture picture;
    picture.intraDcPrecision = 3;
    CMpeg2TestStream stream(sequence, picture);
    for (int row = 1; row <= 3; ++row) {
        stream.Slice(row, 4);
        for (int i = 0; i < 4; ++i) {
            MpegSyntheticMacroblock mb = stream.Intra(1);
            if (i == 0) {
                mb.blocks[0].dcDifferential = dcDifferential;
                mb.blocks[4].dcDifferential = dcDifferential;
                mb.blocks[5].dcDifferential = dcDifferential;
            }
            stream.Macroblock(mb);
        }
    }
    return stream.Bytes();
}

// The samples of a DC-only intra block of element 0 dc, with element 63 set
// or not, through the core's inverse DCT under the unit's constants.
std::vector<uint8_t> DcOnlyBlock(int16_t dc, bool lastCoefficient)
{
    QVMpeg1VlcTable modes{9, nullptr};
    QVMpeg1PictureParams picture{};
    picture.tables = &CQVMpeg1SliceKernelAdapter::Tables();
    picture.mbTypeTable = &modes;
    picture.flags = QVMPEG1_FRAME_PICTURE;
    picture.mbHeight = 1;
    QVMpeg1BitReader reader{nullptr, 0};
    alignas(16) static QVMpeg1BlockBuffer buffer;
    QVMpeg1SliceJob job{&picture, &reader, nullptr, &buffer, 1, 2, 0, 0};
    MpegSliceView view{};
    EXPECT_TRUE(QVMpeg1PrepareSliceView(&picture, &reader, &job, view));
    alignas(16) int16_t block[64] = {};
    alignas(16) const int16_t zero[64] = {};
    block[0] = dc;
    block[63] = lastCoefficient ? 1 : 0;
    MpegInverseDctScalar(block, view.tables.idct);
    std::vector<uint8_t> samples(64);
    MpegReconstructBlockScalar(block, zero, samples.data(), 8);
    return samples;
}

// Every 8x8 block of every plane of the frame holds the samples.
void ExpectEveryBlock(const MpegDecodedFrame& f, const std::vector<uint8_t>& samples, const char* what)
{
    for (int c = 0; c < 3; ++c) {
        const int width = c == 0 ? f.width : f.chromaWidth;
        const std::vector<uint8_t>& plane = f.planes[c];
        for (size_t i = 0; i < plane.size(); ++i) {
            const size_t x = i % size_t(width) % 8, y = i / size_t(width) % 8;
            ASSERT_EQ(plane[i], samples[y * 8 + x]) << what << " plane " << c << " sample " << i;
        }
    }
}

TEST(QVMpeg1Mpeg2Rules, AnEvenDcSetsTheLastCoefficient)
{
    // Element 0 = 1024 + DC: 1028 sits halfway between two samples, so element 63 shows.
    const std::vector<uint8_t> withLast = DcOnlyBlock(1028, true);
    const std::vector<uint8_t> withoutLast = DcOnlyBlock(1028, false);
    ASSERT_NE(withLast, withoutLast);
    const std::vector<uint8_t> even = DcOnlyStream(4);
    const Decoded ours = DecodeOurs(even, VU_QVMpeg1_DecodeISlice_Mpeg2Entry);
    ExpectSame(ours, DecodeMpeg2Unit(even), "DC 1028");
    ExpectEveryBlock(ours.frames[0], withLast, "mismatch control, DC 1028");
    // The MPEG-1 rules have no mismatch control.
    const Decoded mpeg1 = DecodeOurs(even, VU_QVMpeg1_DecodeISliceEntry);
    ASSERT_EQ(mpeg1.frames.size(), 1u);
    ExpectEveryBlock(mpeg1.frames[0], withoutLast, "MPEG-1 rules, DC 1028");

    // An odd element 0 sets nothing.
    const std::vector<uint8_t> odd = DcOnlyStream(5);
    const Decoded oddOurs = DecodeOurs(odd, VU_QVMpeg1_DecodeISlice_Mpeg2Entry);
    ExpectSame(oddOurs, DecodeMpeg2Unit(odd), "DC 1029");
    ExpectEveryBlock(oddOurs.frames[0], DcOnlyBlock(1029, false), "DC 1029");
}

// A picture with concealment vectors and forward f_codes of 3.
MpegSyntheticPicture ConcealmentPicture()
{
    MpegSyntheticPicture picture;
    picture.concealmentMotionVectors = true;
    picture.fCode[0][0] = picture.fCode[0][1] = 3;
    return picture;
}

TEST(QVMpeg1Mpeg2Rules, ConcealmentVectorsAreReadAndAnInvalidOneEndsTheCall)
{
    struct Case {
        const char* what;
        std::function<void(CMpeg2TestStream&)> write;
        uint32_t result;  // of the first slice
    };
    const Case cases[] = {
        {"vectors and AC coefficients",
         [](CMpeg2TestStream& s) {
             for (int i = 0; i < 4; ++i) {
                 MpegSyntheticMacroblock mb = s.Intra(1, 3 * i - 4);
                 mb.vectors[0][0].delta[0] = 5 - 3 * i;
                 mb.vectors[0][0].delta[1] = i * 7 - 9;
                 mb.blocks[1].coefficients = {{0, 6}, {3, -2}, {10, 1}};
                 mb.blocks[4].coefficients = {{1, -5}};
                 s.Macroblock(mb);
             }
         },
         QVMPEG1_RESULT_START_CODE | 4},
        {"invalid motion_code after a macroblock",
         [](CMpeg2TestStream& s) {
             s.Macroblock(s.Intra(1));
             s.Bits(1, 1);  // increment 1
             s.Bits(1, 1);  // macroblock_type intra
             s.Invalid(MpegSyntheticInvalidCode::MotionCode);
         },
         1},
        {"invalid motion_code first",
         [](CMpeg2TestStream& s) {
             s.Bits(1, 1);
             s.Bits(1, 1);
             s.Invalid(MpegSyntheticInvalidCode::MotionCode);
         },
         0},
    };
    for (const Case& c : cases) {
        CMpeg2TestStream stream(MpegSyntheticSequence{}, ConcealmentPicture());
        stream.Slice(1, 6);
        c.write(stream);
        stream.Slice(2, 6);
        stream.Macroblock(stream.Intra(1, 7));
        const std::vector<uint8_t> bytes = stream.Bytes();
        const Decoded ours = DecodeOurs(bytes, VU_QVMpeg1_DecodeISlice_Mpeg2Entry);
        ExpectSame(ours, DecodeMpeg2Unit(bytes), c.what);
        ASSERT_EQ(ours.results.size(), 2u) << c.what;
        EXPECT_EQ(ours.results[0], c.result) << c.what;
        EXPECT_EQ(ours.results[1], QVMPEG1_RESULT_START_CODE | 5) << c.what;
    }
}

// Backward vectors are read too: with the backward bit added to every
// macroblock_type entry, an intra macroblock with concealment vectors reads
// the forward pair, the backward pair and the marker bit, and the slice ends
// at its start code.
TEST(QVMpeg1Mpeg2Rules, BackwardVectorsOfAnIntraMacroblockAreRead)
{
    CMpeg2TestStream stream(MpegSyntheticSequence{}, ConcealmentPicture());
    stream.Slice(1, 6);
    stream.Bits(1, 1);        // increment 1
    stream.Bits(1, 1);        // macroblock_type intra
    stream.Bits(0b11111, 5);  // motion_code 0 four times, then the marker bit
    for (int b = 0; b < 4; ++b)
        stream.Bits(0b10010, 5);  // luma dct_dc_size 0, end of block
    for (int b = 0; b < 2; ++b)
        stream.Bits(0b0010, 4);  // chroma dct_dc_size 0, end of block
    const int32_t end = stream.SliceBits();

    static uint16_t entries[512];
    static QVMpeg1VlcTable modes;
    CQVMpeg1SliceKernelAdapter kernel(VU_QVMpeg1_DecodeISlice_Mpeg2Entry);
    kernel.SetAdjust([](QVMpeg1SliceJob&, QVMpeg1PictureParams& p) {
        modes = *p.mbTypeTable;
        for (int i = 0; i < (1 << modes.indexBits); ++i) {
            const uint16_t entry = p.mbTypeTable->entries[i];
            entries[i] = entry == 0xFFFF ? entry : uint16_t(entry | QVMPEG1_MB_BACKWARD);
        }
        modes.entries = entries;
        p.mbTypeTable = &modes;
    });
    CMpegVideoHost host(kernel);
    host.Decode(stream.Bytes());
    ASSERT_EQ(kernel.Records().size(), 1u);
    EXPECT_EQ(kernel.Records()[0].result, QVMPEG1_RESULT_START_CODE | 1);
    EXPECT_EQ(kernel.Records()[0].bitPositionAfter, end);
}

}  // namespace
