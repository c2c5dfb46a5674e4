// Where the I-slice kernels put and how they read macroblocks beyond the
// common case: macroblock_type entries of no length, the largest line
// stride, field pictures' rows, the alternate scan, and a run past the
// block's last position, on writer-made slices through the host.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2TestStream.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Builds small intra-only streams, decodes each through Decode, and checks both the slice records
// the kernel leaves and the frames the host hands back. Decode is the shared path: an adapter
// wraps one kernel entry point, the host drives it over the stream, and an optional callback can
// change the job or picture parameters of a call. Where blocks hold only a DC, the expected
// samples follow from arithmetic: prediction starts at 128 in each slice and every differential
// moves it on from there.
struct Decoded {
    std::vector<QVMpeg1SliceRecord> records;
    std::vector<MpegDecodedFrame> frames;
};

// Each call makes its own adapter and host, so nothing carries over from one decode to the next,
// and the returned vectors outlive both. A malformed result is recorded with EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value.
Decoded Decode(const std::vector<uint8_t>& bytes, QVMpeg1Entry entry = VU_QVMpeg1_DecodeISliceEntry,
               CQVMpeg1SliceKernelAdapter::Adjust adjust = {})
{
    CQVMpeg1SliceKernelAdapter kernel(entry);
    kernel.SetAdjust(std::move(adjust));
    CMpegVideoHost host(kernel);
    host.Decode(bytes);
    EXPECT_EQ(kernel.MalformedResults(), 0);
    return {kernel.Records(), host.Frames()};
}

MpegSyntheticSequence Mpeg1Sequence(int width, int height)
{
    MpegSyntheticSequence s;
    s.mpeg1 = true;
    s.width = width;
    s.height = height;
    return s;
}

// Equal planes show that the lookup without a length still gave intra, and the bit position shows
// that it read nothing. Luma runs 130, 128, 130, 132 across the four macroblocks.
TEST(QVMpeg1Macroblocks, AMacroblockTypeEntryOfNoLengthConsumesNoBits)
{
    // The same four intra macroblocks, once with their macroblock_type codes, once without.
    const int differentials[4] = {2, -2, 2, 2};
    MpegSyntheticPicture picture;
    CMpeg2TestStream coded(Mpeg1Sequence(64, 16), picture);
    coded.Slice(1, 4);
    for (int d : differentials)
        coded.Macroblock(coded.Intra(1, d));
    CMpeg2TestStream bare(Mpeg1Sequence(64, 16), picture);
    bare.Slice(1, 4);
    for (int d : differentials) {
        bare.Bits(1, 1);                    // increment 1, no macroblock_type
        bare.Bits(0b01, 2);                 // dct_dc_size_luminance 2
        // A differential of size 2 is sent as itself when positive and as value + 3 when negative,
        // so +2 is 10 and -2 is 01.
        bare.Bits(d > 0 ? 0b10 : 0b01, 2);  // +2 or -2
        bare.Bits(0b10, 2);                 // end of block
        // Size 0 is 100 for luma and 00 for chroma, followed by the end-of-block code 10; these
        // blocks repeat their predictor.
        for (int b = 1; b < 4; ++b)
            bare.Bits(0b10010, 5);  // size 0, end of block
        for (int b = 4; b < 6; ++b)
            bare.Bits(0b0010, 4);  // chroma size 0, end of block
    }
    // Taken after the last macroblock, so this is where the kernel has to stop.
    const int32_t bareBits = bare.SliceBits();

    const Decoded reference = Decode(coded.Bytes());
    // One index bit selects between two entries and both are intra, so the lookup gives the same
    // answer whatever the next bit is. That bit already belongs to dct_dc_size_luminance and must
    // still be unread afterwards.
    static const uint16_t kIntraOfNoLength[2] = {QVMPEG1_MB_INTRA, QVMPEG1_MB_INTRA};
    // Static storage keeps the address valid through the decode and lets the lambda use it without
    // a capture.
    static const QVMpeg1VlcTable kTable{1, kIntraOfNoLength};
    const Decoded d = Decode(bare.Bytes(), VU_QVMpeg1_DecodeISliceEntry,
                             [](QVMpeg1SliceJob&, QVMpeg1PictureParams& p) { p.mbTypeTable = &kTable; });
    ASSERT_EQ(d.records.size(), 1u);
    ASSERT_EQ(reference.records.size(), 1u);
    // A slice that ends at a start code returns the flag together with the address after its last
    // macroblock, here 4.
    EXPECT_EQ(d.records[0].result, QVMPEG1_RESULT_START_CODE | 4);
    EXPECT_EQ(reference.records[0].result, QVMPEG1_RESULT_START_CODE | 4);
    EXPECT_EQ(d.records[0].bitPositionAfter, bareBits);
    ASSERT_EQ(d.frames.size(), 1u);
    ASSERT_EQ(reference.frames.size(), 1u);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(d.frames[0].planes[c], reference.frames[0].planes[c]) << c;
    EXPECT_EQ(d.frames[0].planes[0][0], 130);
    // Column 48 is in the fourth macroblock: 128 + 2 - 2 + 2 + 2 = 132.
    EXPECT_EQ(d.frames[0].planes[0][48], 132);
}

// 64x48, blocks with their own DC and AC coefficients.
std::vector<uint8_t> TexturedMpeg1Stream()
{
    MpegSyntheticPicture picture;
    CMpeg2TestStream stream(Mpeg1Sequence(64, 48), picture);
    for (int row = 1; row <= 3; ++row) {
        stream.Slice(row, 5);
        for (int column = 0; column < 4; ++column) {
            MpegSyntheticMacroblock mb = stream.Intra(1);
            for (size_t b = 0; b < mb.blocks.size(); ++b) {
                // The sign flips from block to block, column to column and row to row, so a block
                // put in its neighbour's place shows. In row 1, column 0, block 0 gets a
                // differential of +2 and block 1 gets -3.
                const int sign = (b + size_t(column + row)) % 2 ? 1 : -1;
                mb.blocks[b].dcDifferential = sign * int(2 + b % 3);
                // Pairs of run and level, each run counted from the coefficient before. They land
                // on scan positions 1, 4 and 5 + b, the last going from 5 in the first block to 10
                // in the sixth.
                mb.blocks[b].coefficients = {{0, 3 * sign}, {2, -2}, {int(b), 1}};
            }
            stream.Macroblock(mb);
        }
    }
    return stream.Bytes();
}

TEST(QVMpeg1Macroblocks, TheLargestSixteenBitStrideKeepsEveryBlockRowOnItsLine)
{
    const std::vector<uint8_t> bytes = TexturedMpeg1Stream();
    const Decoded reference = Decode(bytes);
    ASSERT_EQ(reference.frames.size(), 1u);
    const MpegDecodedFrame& f = reference.frames[0];
    // The largest positive signed 16-bit value. The last line of a block lies 7 * 32767 = 229369
    // bytes below its first, so a line offset held in 16 bits would wrap.
    constexpr int32_t kStride = 32767;
    struct Form {
        QVMpeg1Entry entry;
        bool scalar;
    };
    // Each entry point runs once with the processor's own flags and once with SSE4.1 cleared.
    for (const Form& form : {Form{VU_QVMpeg1_DecodeISliceEntry, false}, Form{VU_QVMpeg1_DecodeISliceMapEntry, false},
                             Form{VU_QVMpeg1_DecodeISliceEntry, true}, Form{VU_QVMpeg1_DecodeISliceMapEntry, true}}) {
        // The form the processor has, or the scalar one.
        CNoxCpuFeatureOverride features(form.scalar ? NoxCpuInfo.featureFlags & ~NoxCpuSSE41
                                                    : NoxCpuInfo.featureFlags);
        const QVMpeg1Entry entry = form.entry;
        // New zeroed buffers for each form: one form's samples cannot satisfy the next form's
        // comparison, and the check beside the lines relies on untouched bytes being 0.
        std::vector<uint8_t> planes[3];
        planes[0].assign(size_t(kStride) * 48, 0);
        planes[1].assign(size_t(kStride) * 24, 0);
        planes[2].assign(size_t(kStride) * 24, 0);
        // The kernel is pointed at these buffers instead of the host's planes, so the samples are
        // checked here and d supplies only the records.
        const Decoded d = Decode(bytes, entry, [&](QVMpeg1SliceJob&, QVMpeg1PictureParams& p) {
            for (int c = 0; c < 3; ++c)
                p.planes[c] = planes[c].data();
            p.lumaStride = p.chromaStride = kStride;
        });
        // Four macroblocks to a row and rows counted from 1: the slices end at 4, 8 and 12.
        for (const QVMpeg1SliceRecord& r : d.records)
            EXPECT_EQ(r.result, QVMPEG1_RESULT_START_CODE | uint32_t(4 * r.sliceRow));
        for (int c = 0; c < 3; ++c) {
            const int width = c == 0 ? f.width : f.chromaWidth;
            const int lines = c == 0 ? f.height : f.chromaHeight;
            for (int line = 0; line < lines; ++line) {
                const uint8_t* got = planes[c].data() + size_t(line) * size_t(kStride);
                // The reference planes are packed, with the plane's width as their stride.
                const uint8_t* expected = f.planes[c].data() + size_t(line) * size_t(width);
                ASSERT_EQ(std::vector<uint8_t>(got, got + width), std::vector<uint8_t>(expected, expected + width))
                    << "plane " << c << " line " << line;
                // Nothing lands between the lines.
                for (int x = width; x < width + 64; ++x)
                    ASSERT_EQ(got[x], 0) << "plane " << c << " line " << line;
            }
        }
    }
}

// Differentials add up along a slice, so the top field's luma is 130, 133, 137, 142 in row 0 and
// 133, 139, 146, 154 in row 1, while the bottom field goes down from 126. Lines written to the
// wrong field or row therefore hold a wrong value.
TEST(QVMpeg1Macroblocks, FieldRowsStartThirtyTwoLumaAndSixteenChromaLinesApart)
{
    // 64x64: two fields of 4 x 2 macroblocks, each macroblock its own luma and chroma value.
    MpegSyntheticSequence sequence;
    sequence.width = 64;
    sequence.height = 64;
    sequence.progressiveSequence = false;
    auto lumaStep = [](int field, int row, int column) { return (field ? -1 : 1) * (2 + column + 3 * row); };
    auto chromaStep = [](int field, int row, int column) { return (field ? 1 : -1) * (1 + column + 2 * row); };
    MpegSyntheticPicture top;
    top.pictureStructure = 1;
    // MPEG-2 requires frame_pred_frame_dct to be 0 in field pictures, just as they need a sequence
    // that is not progressive.
    top.framePredFrameDct = false;
    CMpeg2TestStream stream(sequence, top);
    for (int field = 0; field < 2; ++field) {
        if (field == 1) {
            // Structure 1 is the top field and 2 the bottom. The pair makes one frame, hence four
            // slice records but a single frame below.
            MpegSyntheticPicture bottom = top;
            bottom.pictureStructure = 2;
            stream.Picture(bottom);
        }
        for (int row = 0; row < 2; ++row) {
            stream.Slice(row + 1, 4);
            for (int column = 0; column < 4; ++column) {
                MpegSyntheticMacroblock mb = stream.Intra(1, lumaStep(field, row, column));
                mb.blocks[4].dcDifferential = chromaStep(field, row, column);
                // Cb and Cr step in opposite directions, so exchanged chroma planes would not
                // match.
                mb.blocks[5].dcDifferential = -chromaStep(field, row, column);
                stream.Macroblock(mb);
            }
        }
    }
    const Decoded d = Decode(stream.Bytes());
    ASSERT_EQ(d.records.size(), 4u);
    // Addresses restart with the second field, whose slices also end at 4 and 8.
    for (const QVMpeg1SliceRecord& r : d.records)
        EXPECT_EQ(r.result, QVMPEG1_RESULT_START_CODE | uint32_t(4 * r.sliceRow)) << r.sliceRow;
    ASSERT_EQ(d.frames.size(), 1u);
    const MpegDecodedFrame& f = d.frames[0];
    // Field f's macroblock row r covers frame luma lines 32r + 2k + f and chroma lines 16r + 2k + f.
    auto expected = [&](int plane, int field, int row, int column) {
        // Sums the differentials from the start of the slice: for the top field's Cb at row 1,
        // column 2 that is 128 - 3 - 4 - 5 = 116.
        int value = 128;
        for (int c = 0; c <= column; ++c)
            value += plane == 0 ? lumaStep(field, row, c) : plane == 1 ? chromaStep(field, row, c) : -chromaStep(field, row, c);
        return value;
    };
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane == 0 ? f.width : f.chromaWidth;
        const int rowLines = plane == 0 ? 32 : 16;
        for (int line = 0; line < (plane == 0 ? f.height : f.chromaHeight); ++line) {
            const int field = line % 2, row = line / rowLines;
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(f.planes[plane][size_t(line * width + x)], expected(plane, field, row, x / (width / 4)))
                    << "plane " << plane << " line " << line << " x " << x;
        }
    }
}

TEST(QVMpeg1Macroblocks, TheAlternateScanPutsTheFirstAcCoefficientBelowTheDc)
{
    for (const bool alternate : {false, true}) {
        MpegSyntheticSequence sequence;
        sequence.width = sequence.height = 16;
        MpegSyntheticPicture picture;
        picture.alternateScan = alternate;
        CMpeg2TestStream stream(sequence, picture);
        stream.Slice(1, 8);
        MpegSyntheticMacroblock mb = stream.Intra(1);
        // A run of 0 puts the level at scan position 1. Only this block has an AC coefficient, so
        // only its 8x8 samples are measured.
        mb.blocks[0].coefficients = {{0, 6}};
        stream.Macroblock(mb);
        const Decoded d = Decode(stream.Bytes());
        ASSERT_EQ(d.frames.size(), 1u);
        const std::vector<uint8_t>& y = d.frames[0].planes[0];
        auto at = [&](int x, int line) { return int(y[size_t(line * 16 + x)]); };
        // Zigzag's second position is raster 1 (samples vary along a line), the alternate order's raster 8
        // (samples vary from line to line); the other direction sees at most the rounding's 1.
        int along = 0, down = 0;
        for (int line = 0; line < 8; ++line)
            for (int x = 0; x < 8; ++x) {
                along = std::max(along, std::abs(at(x, line) - at(0, line)));
                down = std::max(down, std::abs(at(x, line) - at(x, 0)));
            }
        EXPECT_LE(alternate ? along : down, 1) << alternate;
        // The lower bound is needed as well: a flat block, with the coefficient lost, would pass
        // the check above.
        EXPECT_GT(alternate ? down : along, 8) << alternate;
    }
}

// The DC takes position 0, so a run of r right after it lands on r + 1: 62 reaches 63, the last
// position, and 63 would need position 64.
TEST(QVMpeg1Macroblocks, ARunPastTheLastPositionEndsTheCallAtItsMacroblock)
{
    struct Case {
        const char* what;
        int validBefore;
        int run;  // escape after the luma DC
        uint32_t result;
    };
    // An error inside a block returns the address after the macroblock, counted as decoded.
    const Case cases[] = {
        {"run 63 in the first macroblock", 0, 63, 1},
        {"run 63 after two macroblocks", 2, 63, 3},
        {"run 62 reaches position 63 and decodes", 0, 62, QVMPEG1_RESULT_START_CODE | 1},
    };
    for (const Case& c : cases) {
        MpegSyntheticPicture picture;
        CMpeg2TestStream stream(Mpeg1Sequence(64, 16), picture);
        stream.Slice(1, 4);
        for (int i = 0; i < c.validBefore; ++i)
            stream.Macroblock(stream.Intra(1));
        stream.Bits(1, 1);                       // increment 1
        stream.Bits(1, 1);                       // intra
        stream.Bits(0b100, 3);                   // dct_dc_size_luminance 0
        // An MPEG-1 escape is followed by a 6-bit run and, for a level this small, 8 bits of
        // level.
        stream.Bits(0b000001, 6);                // escape
        stream.Bits(uint32_t(c.run), 6);
        stream.Bits(1, 8);                       // level 1
        stream.Bits(0b10, 2);                    // end of block
        // The remaining blocks are well formed, so the run alone decides whether the call ends
        // early or goes on to the start code.
        for (int b = 1; b < 4; ++b)
            stream.Bits(0b10010, 5);
        for (int b = 4; b < 6; ++b)
            stream.Bits(0b0010, 4);
        const int32_t after = stream.SliceBits();
        const Decoded d = Decode(stream.Bytes());
        ASSERT_EQ(d.records.size(), 1u) << c.what;
        const QVMpeg1SliceRecord& r = d.records[0];
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(r.firstMbAddress, 0) << c.what;
        const bool ended = (c.result & QVMPEG1_RESULT_START_CODE) != 0;
        // A call that ends on an error leaves the bit position where it was before the call, even
        // when whole macroblocks were decoded first.
        EXPECT_EQ(r.bitPositionAfter, ended ? after : r.bitPositionBefore) << c.what;
        EXPECT_EQ(r.macroblocks, c.validBefore + 1) << c.what;
    }
}

}  // namespace
