// Where Mpeg2SliceIMap puts its blocks and what it records: the luma overflow
// map (luma above 255 stored as 255 and marked, chroma and an exact 255 not),
// field-DCT blocks on every other line, a block list without its chroma
// start writing chroma with the luma geometry, and the 27 entry wrappers.
#include "portable-core/decoderkernels/mpeg2video/QV_MPEG2.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2TestStream.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegBlockLists.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

MpegSyntheticSequence Sequence(int width, int height, bool progressive = true)
{
    MpegSyntheticSequence s;
    s.width = width;
    s.height = height;
    s.progressiveSequence = progressive;
    return s;
}

MpegSyntheticPicture IntraPicture()
{
    MpegSyntheticPicture p;
    p.type = MpegPictureCodingType::I;
    return p;
}

TEST(Mpeg2SliceIMapReconstruction, LumaAboveTheThresholdIsClampedAndMarkedInTheMap)
{
    // Ten macroblocks in a row; per macroblock the luma and Cb DC predictors (sample = 128 + it).
    const int luma[10] = {0, 0, 172, 0, 0, 127, 0, 0, 0, 172};
    const int cb[10] = {0, 0, 0, 0, 172, 0, 0, 0, 0, 0};
    CMpeg2TestStream stream(Sequence(160, 16), IntraPicture());
    stream.Slice(1, 4);
    for (int m = 0; m < 10; ++m) {
        MpegSyntheticMacroblock mb = stream.Intra(1, luma[m] - (m ? luma[m - 1] : 0));
        mb.blocks[4].dcDifferential = cb[m] - (m ? cb[m - 1] : 0);
        stream.Macroblock(mb);
    }
    CMpeg2SliceKernelAdapter kernel;
    CMpegVideoHost host(kernel);
    host.Decode(stream.Bytes());
    ASSERT_EQ(kernel.Records().size(), 1u);
    EXPECT_EQ(kernel.Records()[0].result, ResultEndedAtStartCode | 10);
    ASSERT_EQ(kernel.LumaOverflowMaps().size(), 1u);
    // 300 in macroblocks 2 and 9 (bit 0x80 >> (A & 7) of byte A >> 3); 255 in 5 and Cb 300 in 4 mark nothing.
    EXPECT_EQ(kernel.LumaOverflowMaps()[0], (std::vector<uint8_t>{0x20, 0x40}));
    const MpegDecodedFrame& f = host.Frames().at(0);
    for (int m = 0; m < 10; ++m) {
        EXPECT_EQ(f.planes[0][size_t(5 * 160 + 16 * m + 9)], std::min(128 + luma[m], 255)) << m;
        EXPECT_EQ(f.planes[1][size_t(3 * 80 + 8 * m + 2)], std::min(128 + cb[m], 255)) << m;
    }
}

TEST(Mpeg2SliceIMapReconstruction, FieldDctBlocksFillEveryOtherLine)
{
    // frame_pred_frame_dct 0: dct_type follows macroblock_type; 1 selects the field-DCT list.
    MpegSyntheticPicture picture = IntraPicture();
    picture.framePredFrameDct = false;
    CMpeg2TestStream stream(Sequence(32, 16, false), picture);
    stream.Slice(1, 4);
    for (const int dctType : {1, 0}) {
        MpegSyntheticMacroblock mb = stream.Intra(1);
        mb.dctType = dctType;
        // Luma blocks 0-3: predictors 8, 16, 24, 32 (samples 136, 144, 152, 160).
        for (int k = 0; k < 4; ++k)
            mb.blocks[size_t(k)].dcDifferential = k == 0 && dctType == 0 ? 8 - 32 : 8;
        stream.Macroblock(mb);
    }
    CMpeg2SliceKernelAdapter kernel;
    CMpegVideoHost host(kernel);
    host.Decode(stream.Bytes());
    ASSERT_EQ(kernel.Records().size(), 1u);
    EXPECT_EQ(kernel.Records()[0].result, ResultEndedAtStartCode | 2);
    const MpegDecodedFrame& f = host.Frames().at(0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Field DCT: blocks 0 and 1 on the even lines, 2 and 3 on the odd ones.
            const int field = (y % 2) * 2 + x / 8;
            EXPECT_EQ(f.planes[0][size_t(32 * y + x)], 136 + 8 * field) << y << "," << x;
            // Frame DCT: blocks 0 and 1 on lines 0-7, 2 and 3 on lines 8-15.
            const int frame = (y / 8) * 2 + x / 8;
            EXPECT_EQ(f.planes[0][size_t(32 * y + 16 + x)], 136 + 8 * frame) << y << "," << x;
        }
}

TEST(Mpeg2SliceIMapReconstruction, WithoutAChromaStartEveryBlockTakesTheLumaGeometry)
{
    CMpeg2TestStream stream(Sequence(64, 48), IntraPicture());
    stream.Slice(1, 4);
    MpegSyntheticMacroblock mb = stream.Intra(1);
    mb.blocks[4].dcDifferential = 40;   // Cb 168
    mb.blocks[5].dcDifferential = -40;  // Cr 88
    stream.Macroblock(mb);
    MpegBlockListValues lists = MpegBlockLists::Mpeg2(MpegChromaFormat::k420, 3);
    for (auto& list : lists.lists)
        for (uint16_t& d : list)
            d = uint16_t(d & ~MpegBlockLists::kChromaStart);
    const BlockDescriptor* const pointers[2] = {lists.lists[0].data(), lists.lists[1].data()};
    CMpeg2SliceKernelAdapter kernel;
    kernel.SetAdjust([&](Mpeg2SliceParams&, Mpeg2PictureContext& context) { context.blockLists = pointers; });
    CMpegVideoHost host(kernel);
    host.Decode(stream.Bytes());
    const MpegDecodedFrame& f = host.Frames().at(0);
    // The chroma blocks step by the luma pitch, twice the chroma pitch: lines 0, 2, ..., 14.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(f.planes[1][size_t(32 * y + x)], y % 2 == 0 ? 168 : 128) << y << "," << x;
            EXPECT_EQ(f.planes[2][size_t(32 * y + x)], y % 2 == 0 ? 88 : 128) << y << "," << x;
        }
}

TEST(Mpeg2SliceIMapReconstruction, PitchesBeyond16BitsAreRefusedInDebugBuilds)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the pitch check is an assertion of debug builds (the host refuses such pictures)";
#else
    CMpeg2TestStream stream(Sequence(64, 48), IntraPicture());
    stream.Slice(1, 4);
    stream.Macroblock(stream.Intra(1));
    CMpeg2SliceKernelAdapter kernel;
    kernel.SetAdjust([](Mpeg2SliceParams&, Mpeg2PictureContext& context) { context.lumaPitch = 32768; });
    CMpegVideoHost host(kernel);
    const std::vector<uint8_t> bytes = stream.Bytes();
    EXPECT_DEATH(host.Decode(bytes), "Pitch");
#endif
}

TEST(QV_MPEG2, EveryEntryStoresItsKernelsResultAndNothingElse)
{
    const Mpeg2SliceEntry entries[27] = {
        Mpeg2SlicePEntry, Mpeg2SliceBEntry, Mpeg2SliceIMapEntry,
        Mpeg2SliceIUyvyEntry, Mpeg2SlicePUyvyEntry, Mpeg2SliceBUyvyEntry, Mpeg2SliceIMapUyvyEntry,
        Mpeg2SliceIUyvyFilteredEntry, Mpeg2SlicePUyvyFilteredEntry, Mpeg2SliceBUyvyFilteredEntry,
        Mpeg2SliceIMapUyvyFilteredEntry,
        Mpeg2SliceIUyvyHalfEntry, Mpeg2SlicePUyvyHalfEntry, Mpeg2SliceBUyvyHalfEntry, Mpeg2SliceIMapUyvyHalfEntry,
        Mpeg2SliceIPlanarEntry, Mpeg2SlicePPlanarEntry, Mpeg2SliceBPlanarEntry, Mpeg2SliceIMapPlanarEntry,
        Mpeg2SliceIPlanarFilteredEntry, Mpeg2SlicePPlanarFilteredEntry, Mpeg2SliceBPlanarFilteredEntry,
        Mpeg2SliceIMapPlanarFilteredEntry,
        Mpeg2SliceIPlanarHalfEntry, Mpeg2SlicePPlanarHalfEntry, Mpeg2SliceBPlanarHalfEntry,
        Mpeg2SliceIMapPlanarHalfEntry,
    };
    // A row beyond a one-row picture: every kernel answers 0x40000000 without reading on.
    Mpeg2PictureContext context{};
    context.mbWidth = 1;
    context.mbHeight = 1;
    context.macroblockLimit = 1;
    context.pictureFlags = Mpeg2PictureFlags::kFramePicture;
    for (const Mpeg2SliceEntry entry : entries) {
        Mpeg2SliceParams params{&context, nullptr, nullptr, nullptr, 2, 77, -5, 0xDEADBEEF};
        const Mpeg2SliceParams before = params;
        EXPECT_EQ(entry(&params), ResultNoMacroblock);
        EXPECT_EQ(params.result, ResultNoMacroblock);
        params.result = before.result;
        EXPECT_EQ(std::memcmp(&params, &before, sizeof params), 0);
    }
}

TEST(QV_MPEG2, TheUnitConstants)
{
    for (int call = 0; call < 2; ++call) {
        Mpeg2UnitConstants constants;
        std::memset(&constants, 0xEE, sizeof constants);
        Mpeg2FillUnitConstants(&constants);
        EXPECT_EQ(std::vector<int32_t>(constants.values, constants.values + 9),
                  (std::vector<int32_t>{8, 4, 4, 144, 216, 48, 2280, 576, 864}));
    }
}

}  // namespace
