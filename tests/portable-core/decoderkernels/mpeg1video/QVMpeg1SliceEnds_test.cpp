// How a slice ends in the I-slice kernels: every exit of the slice loop
// that an intra slice can meet, hit by a writer-made MPEG-1 slice through
// the host (result, firstMbAddress, bitPosition, decodedMbCount,
// quantiserScale; the block buffer against a guard page), the row check,
// address escapes, and the working flag bit that the caller cannot set.
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2TestStream.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// A result word joins this flag with the address after the last decoded macroblock. In the 4-wide
// picture row 2 starts at address 4, so two macroblocks give kEnded | 6. A bare address means the
// slice stopped for a reason other than a start code.
constexpr uint32_t kEnded = QVMPEG1_RESULT_START_CODE;
// Takes the place of the address when no macroblock was decoded, alone or joined with kEnded if a
// start code came first.
constexpr uint32_t kNone = QVMPEG1_RESULT_NOTHING_DECODED;
// Expected in firstMbAddress wherever the result carries kNone, because such a call has no first
// macroblock to report.
constexpr int32_t kUntouched = QVMpeg1SliceRecord::kUntouched;

// Sizes are in samples and the tests pass multiples of 16, so 64x48 gives 4 x 3 macroblocks with
// addresses 0 to 11.
MpegSyntheticSequence Mpeg1Sequence(int width, int height)
{
    MpegSyntheticSequence s;
    s.mpeg1 = true;
    s.width = width;
    s.height = height;
    return s;
}

struct Decoded {
    std::vector<QVMpeg1SliceRecord> records;
    std::vector<MpegDecodedFrame> frames;
};

// Runs a whole stream through the host with one kernel entry and hands back the slice records and
// frames by value, since the adapter and host end with this call. The adjust hook lets a test
// change the job or picture parameters before the kernel sees them.
Decoded Decode(const CMpeg2TestStream& stream, QVMpeg1Entry entry = VU_QVMpeg1_DecodeISliceEntry,
               CQVMpeg1SliceKernelAdapter::Adjust adjust = {})
{
    CQVMpeg1SliceKernelAdapter kernel(entry);
    kernel.SetAdjust(std::move(adjust));
    CMpegVideoHost host(kernel);
    host.Decode(stream.Bytes());
    // A non-fatal check, because the fatal gtest assertions can only stand in functions that
    // return void.
    EXPECT_EQ(kernel.MalformedResults(), 0);
    return {kernel.Records(), host.Frames()};
}

// The 64x48 picture (4 x 3 macroblocks, limit 12) has its slices end one way each.
TEST(QVMpeg1SliceEnds, EveryExitOfAnIntraSlice)
{
    struct Case {
        const char* what;
        int row;
        std::function<void(CMpeg2TestStream&)> write;
        uint32_t result;
        int32_t first;
        // True in just those rows whose result has kEnded: a slice that stops for another reason
        // leaves the reader's position where the call found it, even after decoding macroblocks.
        bool positionWritten;
        int32_t macroblocks;
        int32_t quantiserScale;  // after the call (the slice header's code 4 gives 8)
    };
    const Case cases[] = {
        {"start code before any macroblock", 1, [](CMpeg2TestStream&) {}, kEnded | kNone, kUntouched, true, 0, 8},
        {"start code after two macroblocks", 2,
         [](CMpeg2TestStream& s) {
             // Row 2 starts at address 4, so increments of 1 place these at 4 and 5, and the
             // result holds the next address, 6.
             s.Macroblock(s.Intra(1, 5));
             s.Macroblock(s.Intra(1, -3));
         },
         kEnded | 6, 4, true, 2, 8},
        {"increment code 36 first", 1, [](CMpeg2TestStream& s) { s.Invalid(MpegSyntheticInvalidCode::AddressIncrement); },
         kNone, kUntouched, false, 0, 8},
        {"increment code 36 after a macroblock", 1,
         [](CMpeg2TestStream& s) {
             // The good macroblock at address 0 still counts after the bad code: the result is 1,
             // without kEnded.
             s.Macroblock(s.Intra(1));
             s.Invalid(MpegSyntheticInvalidCode::AddressIncrement);
         },
         1, 0, false, 1, 8},
        {"first address at the limit", 3, [](CMpeg2TestStream& s) { s.Macroblock(s.Intra(5)); }, kNone, kUntouched,
         false, 0, 8},
        {"an increment that reaches the limit", 3,
         [](CMpeg2TestStream& s) {
             // Row 3 starts at address 8. The increment of 4 then leads to 8 + 4 = 12, which
             // equals the limit, so only address 8 is decoded and the result is 9.
             s.Macroblock(s.Intra(1));
             s.Macroblock(s.Intra(4));
         },
         9, 8, false, 1, 8},
        {"a skipped macroblock", 1,
         [](CMpeg2TestStream& s) {
             // An increment of 2 goes from address 0 to 2 and would skip address 1. An intra slice
             // may not skip, so it ends with only address 0 decoded.
             s.Macroblock(s.Intra(1));
             s.Macroblock(s.Intra(2));
         },
         1, 0, false, 1, 8},
        {"macroblock_type without a code", 1,
         [](CMpeg2TestStream& s) {
             s.Macroblock(s.Intra(1));
             // The single bit 1 is the code for an increment of 1, so the address step succeeds
             // and it is the type lookup that fails. The result stays 1 because the second
             // macroblock was never decoded.
             s.Bits(1, 1);
             s.Invalid(MpegSyntheticInvalidCode::MacroblockType);
         },
         1, 0, false, 1, 8},
        {"quantiser_scale_code 0 keeps the scale", 1,
         [](CMpeg2TestStream& s) {
             MpegSyntheticMacroblock mb = s.Intra(1);
             mb.type = kMpegMbIntra | kMpegMbQuant;
             // Code 7 gives scale 14 in place of the header's 8. The second macroblock's code 0
             // ends the slice before it is decoded, and the 14 remains as the scale after the
             // call.
             mb.quantiserScaleCode = 7;
             s.Macroblock(mb);
             mb.quantiserScaleCode = 0;
             s.Macroblock(mb);
         },
         1, 0, false, 1, 14},
        {"a start code right after stuffing", 1,
         [](CMpeg2TestStream& s) {
             s.Macroblock(s.Intra(1));
             // Once stuffing has been read an increment has to follow, so the start code here is
             // not taken as a regular end: no kEnded and no new bit position.
             s.Bits(0b00000001111, 11);  // macroblock_stuffing
         },
         1, 0, false, 1, 8},
        {"stuffing between increments", 1,
         [](CMpeg2TestStream& s) {
             MpegSyntheticMacroblock mb = s.Intra(1);
             // Here an increment does follow the stuffing, so both macroblocks decode and the
             // slice ends regularly at its start code.
             mb.stuffing = 2;
             s.Macroblock(mb);
             s.Macroblock(mb);
         },
         kEnded | 2, 0, true, 2, 8},
        {"a slice across the end of a row", 1,
         [](CMpeg2TestStream& s) {
             // The first increment gives address 0 + 3 - 1 = 2. The next two macroblocks land on 3
             // and 4, and 4 is already the first of row 2: a slice is bounded by the picture's
             // limit, not by its row.
             s.Macroblock(s.Intra(3));
             s.Macroblock(s.Intra(1, 2));
             s.Macroblock(s.Intra(1, -2));
         },
         kEnded | 5, 2, true, 3, 8},
    };
    for (const Case& c : cases) {
        MpegSyntheticPicture picture;
        CMpeg2TestStream stream(Mpeg1Sequence(64, 48), picture);
        stream.Slice(c.row, 4);
        // Measured between the slice header and the first macroblock, which is where the kernel's
        // reader must start.
        const int32_t before = stream.SliceBits();
        c.write(stream);
        const int32_t after = stream.SliceBits();
        const Decoded d = Decode(stream);
        // Fatal, because the next line reads the first record. The case text in the message tells
        // which table row failed.
        ASSERT_EQ(d.records.size(), 1u) << c.what;
        const QVMpeg1SliceRecord& r = d.records[0];
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(r.firstMbAddress, c.first) << c.what;
        EXPECT_EQ(r.bitPositionBefore, before) << c.what;
        EXPECT_EQ(r.bitPositionAfter, c.positionWritten ? after : before) << c.what;
        EXPECT_EQ(r.macroblocks, c.macroblocks) << c.what;
        EXPECT_EQ(r.quantiserScaleAfter, c.quantiserScale) << c.what;
    }
}

// A macroblock_address_increment lookup value above 36 acts as stuffing:
// with the stuffing code mapped to 37, stuffing between increments decodes
// as it does with 34.
TEST(QVMpeg1SliceEnds, IncrementLookupValuesAbove36ActAsStuffing)
{
    MpegSyntheticPicture picture;
    CMpeg2TestStream stream(Mpeg1Sequence(64, 48), picture);
    stream.Slice(1, 4);
    MpegSyntheticMacroblock mb = stream.Intra(1);
    mb.stuffing = 2;
    stream.Macroblock(mb);
    stream.Macroblock(mb);
    // Static, because the hook captures nothing and the kernel reads through these pointers after
    // the hook has returned.
    static QVMpeg1Tables tables;
    static uint8_t codes[1024], lengths[64];
    const Decoded d = Decode(stream, VU_QVMpeg1_DecodeISliceEntry, [](QVMpeg1SliceJob&, QVMpeg1PictureParams& p) {
        tables = *p.tables;
        std::copy(p.tables->mbIncrementCodes, p.tables->mbIncrementCodes + 1024, codes);
        // Copies the lengths for lookup values 0 to 36. Entry 37 has no counterpart in the source
        // range and is filled separately below.
        std::copy(p.tables->mbIncrementLengths, p.tables->mbIncrementLengths + 37, lengths);
        for (uint8_t& value : codes)
            if (value == 34)
                value = 37;
        // The new value needs the stuffing code's own length. Left at the static array's 0, it
        // would give the reader no bits to step over.
        lengths[37] = lengths[34];
        tables.mbIncrementCodes = codes;
        tables.mbIncrementLengths = lengths;
        // Redirected last, since the copies above still read the original tables through p.tables.
        p.tables = &tables;
    });
    ASSERT_EQ(d.records.size(), 1u);
    EXPECT_EQ(d.records[0].result, kEnded | 2);
    EXPECT_EQ(d.records[0].macroblocks, 2);
}

// A macroblock_address_increment lookup value of 0 is no code: with the code
// of increment 2 mapped to 0, the slice stops where that code stands, before
// an increment of nothing could address the macroblock in front of the slice
// (and of the planes) or decode one that no code placed.
TEST(QVMpeg1SliceEnds, IncrementLookupValueZeroIsRefused)
{
    struct Case {
        const char* what;
        void (*write)(CMpeg2TestStream&);
        uint32_t result;
        int32_t first;
        int32_t macroblocks;
    };
    const Case cases[] = {
        {"as the first increment", [](CMpeg2TestStream& s) { s.Macroblock(s.Intra(2)); }, kNone, kUntouched, 0},
        {"after a macroblock",
         [](CMpeg2TestStream& s) {
             // The code of increment 1 is left alone, so address 0 decodes and the result is 1
             // when the next lookup yields 0.
             s.Macroblock(s.Intra(1));
             s.Macroblock(s.Intra(2));
         },
         1, 0, 1},
    };
    for (const Case& c : cases) {
        MpegSyntheticPicture picture;
        CMpeg2TestStream stream(Mpeg1Sequence(64, 48), picture);
        stream.Slice(1, 4);
        c.write(stream);
        // Shared by both cases and refilled by the hook, which can therefore stay free of
        // captures.
        static QVMpeg1Tables tables;
        static uint8_t codes[1024];
        const auto zeroIncrementTwo = [](QVMpeg1SliceJob&, QVMpeg1PictureParams& p) {
            tables = *p.tables;
            std::copy(p.tables->mbIncrementCodes, p.tables->mbIncrementCodes + 1024, codes);
            // Clears each index that the code of increment 2 occupies, not just one, so the lookup
            // gives 0 whatever bits follow the code. Both arguments are cast because std::replace
            // takes them as one type.
            std::replace(std::begin(codes), std::end(codes), uint8_t(2), uint8_t(0));
            tables.mbIncrementCodes = codes;
            p.tables = &tables;
        };
        const Decoded d = Decode(stream, VU_QVMpeg1_DecodeISliceEntry, zeroIncrementTwo);
        ASSERT_EQ(d.records.size(), 1u) << c.what;
        EXPECT_EQ(d.records[0].result, c.result) << c.what;
        EXPECT_EQ(d.records[0].firstMbAddress, c.first) << c.what;
        EXPECT_EQ(d.records[0].bitPositionAfter, d.records[0].bitPositionBefore) << c.what;
        EXPECT_EQ(d.records[0].macroblocks, c.macroblocks) << c.what;
    }
}

// An I-slice call leaves the block buffer's prediction zero, whatever it held.
TEST(QVMpeg1SliceEnds, AnIntraSliceLeavesThePredictionZero)
{
    MpegSyntheticPicture picture;
    CMpeg2TestStream stream(Mpeg1Sequence(64, 48), picture);
    stream.Slice(1, 4);
    stream.Macroblock(stream.Intra(1, 5));
    static QVMpeg1BlockBuffer* buffer = nullptr;
    // Built here and not through Decode, so that the adapter is still alive when the block buffer
    // is read after decoding.
    CQVMpeg1SliceKernelAdapter kernel(VU_QVMpeg1_DecodeISliceEntry);
    kernel.SetAdjust([](QVMpeg1SliceJob& job, QVMpeg1PictureParams&) {
        buffer = job.blockBuffer;
        // A non-zero fill, so that zeros found afterwards must have been written during the call
        // and cannot be left from an already cleared buffer.
        std::fill(std::begin(buffer->prediction), std::end(buffer->prediction), int16_t(0x5A5A));
    });
    CMpegVideoHost host(kernel);
    host.Decode(stream.Bytes());
    ASSERT_EQ(kernel.Records().size(), 1u);
    EXPECT_EQ(kernel.Records()[0].result, kEnded | 1);
    for (int16_t value : buffer->prediction)
        ASSERT_EQ(value, 0);
}

TEST(QVMpeg1SliceEnds, TheLastRowIsAcceptedAndOneMoreReadsNothing)
{
    for (int row : {3, 4}) {
        MpegSyntheticPicture picture;
        CMpeg2TestStream stream(Mpeg1Sequence(64, 48), picture);
        // The stream holds a valid row 3 slice in both rounds; only the job's row changes. Row 3
        // starts at 8 and ends after one macroblock at 9, while row 4 would start at 12, the
        // limit, and is refused before any bit is consumed.
        stream.Slice(3, 4);
        stream.Macroblock(stream.Intra(1));
        const Decoded d = Decode(stream, VU_QVMpeg1_DecodeISliceEntry,
                                 [row](QVMpeg1SliceJob& job, QVMpeg1PictureParams&) { job.sliceRow = row; });
        ASSERT_EQ(d.records.size(), 1u);
        if (row == 3) {
            EXPECT_EQ(d.records[0].result, kEnded | 9);
        } else {
            EXPECT_EQ(d.records[0].result, kNone);
            EXPECT_EQ(d.records[0].firstMbAddress, kUntouched);
            EXPECT_EQ(d.records[0].bitPositionAfter, d.records[0].bitPositionBefore);
        }
    }
}

TEST(QVMpeg1SliceEnds, TwoEscapesAndFiveAddressTheSeventyFirstMacroblock)
{
    // 20 x 4 macroblocks: the first macroblock of the slice at address 70.
    MpegSyntheticPicture picture;
    CMpeg2TestStream stream(Mpeg1Sequence(320, 64), picture);
    stream.Slice(1, 4);
    // Each escape adds 33, so 71 is written as 33 + 33 + 5. From the start of row 1 this gives
    // address 0 + 71 - 1 = 70, below the limit of 80.
    stream.Macroblock(stream.Intra(71));
    const Decoded d = Decode(stream);
    ASSERT_EQ(d.records.size(), 1u);
    EXPECT_EQ(d.records[0].firstMbAddress, 70);
    EXPECT_EQ(d.records[0].result, kEnded | 71);
}

TEST(QVMpeg1SliceEnds, DcOnlyBlocksWithZeroDifferentialsGive128AndTheWorkingFlagChangesNothing)
{
    MpegSyntheticPicture picture;
    CMpeg2TestStream stream(Mpeg1Sequence(64, 48), picture);
    // Covers all 12 macroblocks, so that the check for 128 can run over whole planes.
    for (int row = 1; row <= 3; ++row) {
        stream.Slice(row, 4);
        for (int i = 0; i < 4; ++i)
            stream.Macroblock(stream.Intra(1));
    }
    const Decoded plain = Decode(stream);
    // The same stream with the flag set from outside; pictures and result words must equal those
    // of the plain run.
    const Decoded flagged = Decode(stream, VU_QVMpeg1_DecodeISliceEntry,
                                   [](QVMpeg1SliceJob&, QVMpeg1PictureParams& p) { p.flags |= QVMPEG1_OUTPUT_ROW_ABOVE; });
    ASSERT_EQ(plain.frames.size(), 1u);
    ASSERT_EQ(flagged.frames.size(), 1u);
    for (int c = 0; c < 3; ++c) {
        for (uint8_t sample : plain.frames[0].planes[c])
            ASSERT_EQ(sample, 128);
        EXPECT_EQ(plain.frames[0].planes[c], flagged.frames[0].planes[c]);
    }
    for (size_t i = 0; i < plain.records.size(); ++i)
        EXPECT_EQ(plain.records[i].result, flagged.records[i].result);
}

TEST(QVMpeg1SliceEnds, DcPredictorsChainWithinACallAndRestartInTheNext)
{
    // Two slices in one row: the second slice's zero differential starts again at 128.
    MpegSyntheticPicture picture;
    CMpeg2TestStream stream(Mpeg1Sequence(64, 16), picture);
    stream.Slice(1, 4);
    stream.Macroblock(stream.Intra(1, 4));  // Y0 = 128 + 4 * 8 / 8
    stream.Macroblock(stream.Intra(1, 0));  // Y0 keeps the sum
    stream.Slice(1, 4);
    // An increment of 3 in row 1 gives address 2, whose luma starts at x = 32. The first slice
    // filled addresses 0 and 1, at x = 0 and 16.
    stream.Macroblock(stream.Intra(3, 0));
    const Decoded d = Decode(stream);
    ASSERT_EQ(d.frames.size(), 1u);
    const std::vector<uint8_t>& y = d.frames[0].planes[0];
    // MPEG-1 DC: differential << 3, the inverse DCT of a DC-only block divides by 8.
    EXPECT_EQ(y[0], 132);
    // The second macroblock has a zero differential, so 132 shows that the predictor was carried
    // over from the first; a restart would give 128.
    EXPECT_EQ(y[16], 132);
    EXPECT_EQ(y[32], 128) << "a new call starts its predictors at 0";
}

}  // namespace
