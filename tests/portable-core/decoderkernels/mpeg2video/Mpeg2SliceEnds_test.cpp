// How a slice ends in Mpeg2SliceIMap: every end of the kernel's table that an
// intra slice can meet, hit by a writer-made slice through the host (result
// word, cursor, firstMacroblockAddress, macroblockCounter, quantiserScale;
// the work buffer against a guard page), the address increments with
// escapes and stuffing, the row check that reads nothing, field pictures and
// slices across rows. (An invalid coded_block_pattern and a field picture
// given to a frame-only group end P/B and window kernels only.)
#include "portable-core/decoderkernels/mpeg2video/QV_MPEG2.h"
#include "tests/support/GuardedMemory.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2TestStream.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Where macroblocks were decoded, the expected result word is one past the last decoded address,
// with kEnded or'ed in when the slice stopped at a start code. Row 2 of a 4-wide picture starts at
// address 4, so two macroblocks there give kEnded | 6. kNone stands in for the number when nothing
// was decoded, and it can appear with or without kEnded.
constexpr uint32_t kEnded = ResultEndedAtStartCode;
constexpr uint32_t kNone = ResultNoMacroblock;
constexpr int32_t kUntouched = Mpeg2SliceRecord::kUntouched;

// chromaFormat 1 is 4:2:0. Field pictures need progressive = false, because MPEG-2 allows only
// frame pictures in a progressive sequence.
MpegSyntheticSequence Sequence(int width, int height, int chromaFormat = 1, bool progressive = true)
{
    MpegSyntheticSequence s;
    s.width = width;
    s.height = height;
    s.chromaFormat = chromaFormat;
    s.progressiveSequence = progressive;
    return s;
}

MpegSyntheticPicture IntraPicture()
{
    MpegSyntheticPicture p;
    p.type = MpegPictureCodingType::I;
    return p;
}

struct Decoded {
    std::vector<Mpeg2SliceRecord> records;
    std::vector<MpegDecodedFrame> frames;
};

// Each stream decoded through here is also checked for malformed results, so a test that looks at
// frames or records alone still covers the kernel's result words.
Decoded Decode(const CMpeg2TestStream& stream, CMpeg2SliceKernelAdapter::Adjust adjust = {})
{
    CMpeg2SliceKernelAdapter kernel;
    kernel.SetAdjust(std::move(adjust));
    CMpegVideoHost host(kernel);
    host.Decode(stream.Bytes());
    EXPECT_EQ(kernel.MalformedResults(), 0);
    return {kernel.Records(), host.Frames()};
}

// The 64x48 picture (4 x 3 macroblocks, limit 12) has its slices end one way each.
TEST(Mpeg2SliceEnds, EveryEndOfAnIntraSlice)
{
    // One row per way of ending. The fields after write are what the record must hold once the
    // kernel returns.
    struct Case {
        const char* what;
        bool concealment;
        bool intraVlc;
        int row;
        std::function<void(CMpeg2TestStream&)> write;  // the slice's macroblocks; returns nothing
        uint32_t result;
        // kUntouched is expected where the slice ends before its first macroblock is accepted: the
        // kernel then leaves the field as the caller set it.
        int32_t first;
        // True just for the ends at a start code. For the other ends the cursor must still stand
        // where it stood before the call, even if macroblocks were decoded.
        bool cursorWritten;
        int32_t macroblocks;
        int32_t quantiserScale;  // after the call (the slice header's code 4 gives 8)
    };
    // An error in the macroblock header (increment, type, quantiser code, motion code) leaves that
    // macroblock out of the count and the result. An error in the coefficients still counts it, so
    // compare the expected 1 and 2 below with that in mind.
    const Case cases[] = {
        {"start code before any macroblock", false, false, 1, [](CMpeg2TestStream&) {}, kEnded | kNone, kUntouched,
         true, 0, 8},
        {"start code after two macroblocks", false, false, 2,
         [](CMpeg2TestStream& s) {
             // The second argument is a luma DC difference. Neither value affects the expected
             // result.
             s.Macroblock(s.Intra(1, 5));
             s.Macroblock(s.Intra(1, -3));
         },
         kEnded | 6, 4, true, 2, 8},
        {"increment code 36 first", false, false, 1,
         [](CMpeg2TestStream& s) { s.Invalid(MpegSyntheticInvalidCode::AddressIncrement); }, kNone, kUntouched,
         false, 0, 8},
        {"increment code 36 after a macroblock", false, false, 1,
         [](CMpeg2TestStream& s) {
             s.Macroblock(s.Intra(1));
             s.Invalid(MpegSyntheticInvalidCode::AddressIncrement);
         },
         1, 0, false, 1, 8},
        {"first address at the limit", false, false, 3, [](CMpeg2TestStream& s) { s.Macroblock(s.Intra(5)); },
         kNone, kUntouched, false, 0, 8},
        {"an increment that reaches the limit", false, false, 3,
         [](CMpeg2TestStream& s) {
             // Row 3 starts at address 8. Increment 1 gives 8, which decodes, and increment 4
             // gives 12, which equals the limit and is refused, so the result stays 9.
             s.Macroblock(s.Intra(1));
             s.Macroblock(s.Intra(4));
         },
         9, 8, false, 1, 8},
        {"macroblock_type without a code", false, false, 1,
         [](CMpeg2TestStream& s) {
             s.Macroblock(s.Intra(1));
             // Increment 1 is the single bit 1. It is written by hand because the macroblock_type
             // after it has to be one that Macroblock would not produce.
             s.Bits(1, 1);
             s.Invalid(MpegSyntheticInvalidCode::MacroblockType);
         },
         1, 0, false, 1, 8},
        {"quantiser_scale_code 0 keeps the scale", false, false, 1,
         [](CMpeg2TestStream& s) {
             // The first macroblock raises the scale to 14 (code 7, doubled). The second carries
             // the forbidden code 0 and ends the slice, and 14 must survive it rather than 0 or
             // the slice's own 8.
             MpegSyntheticMacroblock mb = s.Intra(1);
             mb.type = kMpegMbIntra | kMpegMbQuant;
             mb.quantiserScaleCode = 7;
             s.Macroblock(mb);
             mb.quantiserScaleCode = 0;
             s.Macroblock(mb);
         },
         1, 0, false, 1, 14},
        {"invalid motion_code of a concealment vector", true, false, 1,
         [](CMpeg2TestStream& s) {
             s.Macroblock(s.Intra(1));
             s.Bits(0b11, 2);  // increment 1, macroblock_type intra
             s.Invalid(MpegSyntheticInvalidCode::MotionCode);
         },
         1, 0, false, 1, 8},
        {"a skipped macroblock", false, false, 1,
         [](CMpeg2TestStream& s) {
             s.Macroblock(s.Intra(1));
             // Increment 2 would skip address 1. Intra pictures may not skip macroblocks, so the
             // slice ends with macroblock 0 alone.
             s.Macroblock(s.Intra(2));
         },
         1, 0, false, 1, 8},
        {"invalid coefficient code", false, true, 1,
         [](CMpeg2TestStream& s) {
             // One good macroblock, then one whose first luma block breaks off at its first AC
             // code. The broken one is counted, hence result 2 and two macroblocks.
             s.Macroblock(s.Intra(1));
             s.Bits(0b11, 2);   // increment 1, macroblock_type intra
             s.Bits(0b100, 3);  // luma dct_dc_size 0
             s.Invalid(MpegSyntheticInvalidCode::Coefficient);
         },
         2, 0, false, 2, 8},
        {"a run past the 64th coefficient", false, false, 1,
         [](CMpeg2TestStream& s) {
             MpegSyntheticMacroblock mb = s.Intra(1);
             // After the DC at index 0, a run of 31 puts the first level at index 32, and the
             // second run leads to 32 + 31 + 1 = 64, one past the last index 63. The macroblock is
             // counted all the same.
             mb.blocks[2].coefficients = {{31, 1}, {31, 1}};
             s.Macroblock(mb);
         },
         1, 0, false, 1, 8},
    };
    for (const Case& c : cases) {
        MpegSyntheticPicture picture = IntraPicture();
        picture.concealmentMotionVectors = c.concealment;
        picture.fCode[0][0] = picture.fCode[0][1] = 2;  // forward f_codes in use with concealment vectors
        picture.intraVlcFormat = c.intraVlc;
        CMpeg2TestStream stream(Sequence(64, 48), picture);
        stream.Slice(c.row, 4);
        c.write(stream);
        // Taken after the case has written its macroblocks, so it marks the end of the slice's own
        // bits, where a written cursor has to stand.
        const int32_t end = stream.SliceBits();
        const Decoded d = Decode(stream);
        ASSERT_EQ(d.records.size(), 1u) << c.what;
        const Mpeg2SliceRecord& r = d.records[0];
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(r.firstMacroblockAddress, c.first) << c.what;
        EXPECT_EQ(r.bitOffsetAfter, c.cursorWritten ? end : r.bitOffsetBefore) << c.what;
        EXPECT_EQ(r.macroblocks, c.macroblocks) << c.what;
        EXPECT_EQ(r.quantiserScaleAfter, c.quantiserScale) << c.what;
    }
}

TEST(Mpeg2SliceEnds, ASliceOfOnlyItsStartCodeWritesNothingButTheDetailRatios)
{
    CMpeg2TestStream stream(Sequence(64, 48), IntraPicture());
    stream.Slice(1, 4);
    CMpeg2SliceKernelAdapter kernel;
    // The pattern 0x5A makes a write to the work buffer visible. 0.625 has an exact binary form,
    // so the lanes can be compared for equality.
    kernel.SetAdjust([&](Mpeg2SliceParams& params, Mpeg2PictureContext& context) {
        std::memset(params.workBuffer, 0x5A, sizeof(Mpeg2SliceWork));
        context.detailRatio = 0.625f;
    });
    CMpegVideoHost host(kernel);
    host.Decode(stream.Bytes());
    ASSERT_EQ(kernel.Records().size(), 1u);
    // The same word as kEnded | kNone, written as a number here so that a change in the values of
    // the constants shows up.
    EXPECT_EQ(kernel.Records()[0].result, 0xC0000000u);
    const Mpeg2SliceWork* work = kernel.WorkBuffer();
    for (float lane : work->detailRatios)
        EXPECT_EQ(lane, 0.625f);
    const auto* bytes = reinterpret_cast<const uint8_t*>(work);
    // Covers the bytes in front of detailRatios, which are the ones that must keep the pattern.
    for (size_t i = 0; i < offsetof(Mpeg2SliceWork, detailRatios); ++i)
        ASSERT_EQ(bytes[i], 0x5A) << i;
}

TEST(Mpeg2SliceEnds, AddressIncrementsWithEscapesAndStuffing)
{
    // One row of 100 macroblocks; the first increment of the slice is counted from address -1.
    struct Case {
        const char* what;
        std::function<void(CMpeg2TestStream&)> increment;  // written before an intra macroblock of increment 0
        int32_t first;
        uint32_t result;
    };
    // Each escape adds 33 and the code that follows adds its own value, all counted from -1: one
    // escape and 1 give -1 + 33 + 1 = 33, and two escapes and the code for 33 give -1 + 66 + 33 =
    // 98. The result is one more than the address.
    const Case cases[] = {
        {"escape, then 1", [](CMpeg2TestStream& s) { s.Bits(0b00000001000, 11); s.Bits(1, 1); }, 33, kEnded | 34},
        {"two escapes, then 0000 0011 000", [](CMpeg2TestStream& s) {
             s.Bits(0b00000001000, 11);
             s.Bits(0b00000001000, 11);
             s.Bits(0b00000011000, 11);
         },
         98, kEnded | 99},
        {"stuffing between escapes adds nothing", [](CMpeg2TestStream& s) {
             s.Bits(0b00000001000, 11);
             s.Bits(0b00000001111, 11);
             s.Bits(0b00000001111, 11);
             s.Bits(0b00000001000, 11);
             s.Bits(1, 1);
         },
         66, kEnded | 67},
    };
    for (const Case& c : cases) {
        // 1600 / 16 = 100 macroblocks in the row, so even address 98 stays below the limit.
        CMpeg2TestStream stream(Sequence(1600, 16), IntraPicture());
        stream.Slice(1, 4);
        c.increment(stream);
        stream.Bits(1, 1);  // macroblock_type intra
        // The block bits are put together by hand. Luma size 0 is 100 and chroma size 0 is 00,
        // each followed by the end of block code 10, which makes 5 and 4 bits.
        for (int k = 0; k < stream.BlockCount(); ++k)
            stream.Bits(k < 4 ? 0b10010 : 0b0010, k < 4 ? 5 : 4);  // DC size 0, end of block
        const Decoded d = Decode(stream);
        ASSERT_EQ(d.records.size(), 1u) << c.what;
        EXPECT_EQ(d.records[0].firstMacroblockAddress, c.first) << c.what;
        EXPECT_EQ(d.records[0].result, c.result) << c.what;
    }
    // A start code after stuffing is no end of the slice: its zeros look up as no code.
    CMpeg2TestStream stream(Sequence(64, 48), IntraPicture());
    stream.Slice(1, 4);
    stream.Macroblock(stream.Intra(1));
    stream.Bits(0b00000001111, 11);
    const Decoded d = Decode(stream);
    ASSERT_EQ(d.records.size(), 1u);
    // Macroblock 0 was decoded, but kEnded is missing and the cursor has not moved.
    EXPECT_EQ(d.records[0].result, 1u);
    EXPECT_EQ(d.records[0].bitOffsetAfter, d.records[0].bitOffsetBefore);
}

TEST(Mpeg2SliceEnds, ASliceRunsOnAcrossMacroblockRows)
{
    // Six macroblocks from row 1 of a 4-wide picture: the last two land at the start of row 2.
    CMpeg2TestStream stream(Sequence(64, 48), IntraPicture());
    stream.Slice(1, 4);
    for (int i = 0; i < 6; ++i)
        stream.Macroblock(stream.Intra(1, i == 0 ? 8 : 2));
    const Decoded d = Decode(stream);
    ASSERT_EQ(d.records.size(), 1u);
    EXPECT_EQ(d.records[0].result, kEnded | 6);
    ASSERT_EQ(d.frames.size(), 1u);
    const MpegDecodedFrame& f = d.frames[0];
    // The luma DC predictor runs on across the row: 8 in macroblock 0, 2 more in each next one.
    for (int m = 0; m < 6; ++m) {
        // Addresses wrap at 4 macroblocks: address 5 lies at x = 16, y = 16.
        const int x = (m % 4) * 16, y = (m / 4) * 16;
        for (int k = 0; k < 4; ++k) {
            const int predictor = 8 + 2 * m;
            // Reads the sample at (3, 3) of each 8x8 luma block. The predictor starts a slice at
            // mid-grey 128, so macroblock 5 must show 128 + 8 + 10 = 146.
            EXPECT_EQ(f.planes[0][size_t((y + (k / 2) * 8 + 3) * f.width + x + (k % 2) * 8 + 3)], 128 + predictor)
                << "macroblock " << m << " block " << k;
        }
    }
}

// A kernel that runs a test's own calls while the host's picture and slice are alive.
class CCallingKernel : public IMpegSliceKernel {
public:
    explicit CCallingKernel(std::function<void(const MpegPictureSetup&, const MpegSliceCall&)> body)
        : mBody(std::move(body))
    {
    }
    // Reports kNone whatever the body did, so the body has to make its own checks.
    uint32_t DecodeSlice(const MpegPictureSetup& picture, const MpegSliceCall& slice) override
    {
        mBody(picture, slice);
        return kNone;
    }

private:
    std::function<void(const MpegPictureSetup&, const MpegSliceCall&)> mBody;
};

TEST(Mpeg2SliceEnds, TheLastRowDecodesAndTheNextReadsNothing)
{
    struct Case {
        const char* what;
        MpegSyntheticSequence sequence;
        int structure;
        // Counted from 1. A frame of 48 lines has 48 / 16 = 3 rows, while a field of a 64-line
        // frame has 32 lines and so 2 rows.
        int lastRow;
    };
    const Case cases[] = {
        {"frame picture", Sequence(64, 48), 3, 3},
        {"top field: half the frame's rows", Sequence(64, 64, 1, false), 1, 2},
        {"bottom field", Sequence(64, 64, 1, false), 2, 2},
    };
    for (const Case& c : cases) {
        MpegSyntheticPicture picture = IntraPicture();
        picture.pictureStructure = c.structure;
        CMpeg2TestStream stream(c.sequence, picture);
        stream.Slice(c.lastRow, 4);
        stream.Macroblock(stream.Intra(1));
        // The expectations sit inside the callback. Without this count the test would pass if the
        // host never called the kernel.
        int calls = 0;
        CCallingKernel kernel([&](const MpegPictureSetup& setup, const MpegSliceCall& slice) {
            ++calls;
            MacroblockModeTable modes{9, setup.macroblockModes};
            Mpeg2PictureContext context{};
            CMpeg2SliceKernelAdapter::FillContext(setup, &modes, setup.blockLists, context);
            alignas(16) Mpeg2SliceWork work;
            std::vector<uint8_t> map(16, 0);
            // A cursor of the test's own, set to the start of the slice data, so the kernel entry
            // can be called directly on the host's live picture.
            KernelBitCursor cursor{slice.data, slice.bitOffset};
            Mpeg2SliceParams params{&context, &cursor, map.data(), &work, c.lastRow, 8, kUntouched, 0};
            // The one macroblock lies at the start of the last row: address 8 and result 9 for the
            // frame picture, 4 and 5 for the fields.
            EXPECT_EQ(Mpeg2SliceIMapEntry(&params), kEnded | uint32_t((c.lastRow - 1) * 4 + 1)) << c.what;
            EXPECT_EQ(params.firstMacroblockAddress, (c.lastRow - 1) * 4) << c.what;

            // One row more: neither the cursor, the work buffer nor the map is touched (all PROT_NONE).
            GuardedMemory none(0);
            // Only the context is still readable, as the row limit has to come from it. The
            // cursor, map and work pointers lead to memory that faults on access, so an early read
            // stops the test instead of going unnoticed.
            Mpeg2SliceParams beyond{&context, reinterpret_cast<KernelBitCursor*>(none.Begin()), none.Begin(),
                                    reinterpret_cast<Mpeg2SliceWork*>(none.Begin()), c.lastRow + 1, 8, kUntouched,
                                    0};
            EXPECT_EQ(Mpeg2SliceIMapEntry(&beyond), kNone) << c.what;
            // The entry must also store its return value in the params, which start with result 0.
            EXPECT_EQ(beyond.result, kNone) << c.what;
            EXPECT_EQ(beyond.firstMacroblockAddress, kUntouched) << c.what;
        });
        CMpegVideoHost host(kernel);
        host.Decode(stream.Bytes());
        EXPECT_EQ(calls, 1) << c.what;
    }
}

TEST(Mpeg2SliceEnds, FieldPicturesDecodeIntoTheLinesOfTheirParity)
{
    // Two field pictures of one frame, the top field's DC 8 brighter (samples 129), the bottom's 24 (131).
    CMpeg2TestStream stream(Sequence(64, 64, 1, false), [] {
        MpegSyntheticPicture p = IntraPicture();
        p.pictureStructure = 1;
        return p;
    }());
    for (int row = 1; row <= 2; ++row) {
        stream.Slice(row, 4);
        // Only the first macroblock of a row carries a DC difference. The others send 0 and
        // inherit the predictor, which starts afresh with each slice, so both rows need it.
        for (int m = 0; m < 4; ++m)
            stream.Macroblock(stream.Intra(1, m == 0 ? 1 : 0));
    }
    MpegSyntheticPicture bottom = IntraPicture();
    bottom.pictureStructure = 2;
    // The second field goes into the same stream, and the host must join the two into a single
    // frame.
    stream.Picture(bottom);
    for (int row = 1; row <= 2; ++row) {
        stream.Slice(row, 4);
        for (int m = 0; m < 4; ++m)
            stream.Macroblock(stream.Intra(1, m == 0 ? 3 : 0));
    }
    const Decoded d = Decode(stream);
    // Two fields with two slices each.
    ASSERT_EQ(d.records.size(), 4u);
    for (const Mpeg2SliceRecord& r : d.records)
        EXPECT_EQ(r.result, kEnded | uint32_t(r.sliceVerticalPosition * 4));
    ASSERT_EQ(d.frames.size(), 1u);
    const MpegDecodedFrame& f = d.frames[0];
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; x += 7)
            ASSERT_EQ(f.planes[0][size_t(y * 64 + x)], y % 2 ? 131 : 129) << y << "," << x;
    for (int y = 0; y < 32; ++y)
        ASSERT_EQ(f.planes[1][size_t(y * 32 + 5)], 128) << y;
}

}  // namespace
