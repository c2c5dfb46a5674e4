// Intra macroblocks that the syntax writers make, through the front end: the
// records of single macroblocks (lengths, mode and availability bytes, I_PCM
// as a DC residual), the one-slot margin of a full ring before a 55-slot
// record, addresses outside the picture refused, and random CAVLC and CABAC
// streams with I_PCM rebuilt equal to ffmpeg's pictures.
#include "portable-core/decoderkernels/h264common/H2MbTypeInfo.h"
#include "tests/support/CTestFfmpegDecode.h"
#include "tests/support/decoderkernels/TestExpectFramesEqual.h"
#include "tests/support/decoderkernels/h264front/CH2FrontIntraDecoder.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostAnnexBWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacIntraStreams.h"
#include "tests/support/decoderkernels/h264host/CH2HostFrontTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostIntraSyntax.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"
#include "tests/support/decoderkernels/h264host/H2DamagedSliceCases.h"
#include "tests/support/decoderkernels/h264host/H2HostMacroblock.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

H2HostPps Pps(bool transform8x8)
{
    H2HostPps pps;
    pps.deblocking_filter_control_present_flag = true;
    pps.has_extension = transform8x8;
    pps.transform_8x8_mode_flag = transform8x8;
    return pps;
}

// One IDR slice of the given macroblocks over a w x h frame, prepared.
H2HostPreparedSlice OneSlice(int w, int h, const std::vector<H2HostMacroblock>& mbs, bool transform8x8 = false)
{
    CH2HostAnnexBWriter writer(CH2HostIntraSyntax::Sps(w, h, true), Pps(transform8x8));
    writer.StartPicture(false);
    CH2HostCavlcMbWriter& out = writer.StartSlice(CH2HostIntraSyntax::IntraHeader(0, 0, true));
    for (const H2HostMacroblock& mb : mbs)
        out.Macroblock(mb);
    writer.EndSlice();
    const CH2HostStream stream = CH2HostStream::Parse(writer.Bytes());
    H2HostPreparedSlice prepared;
    EXPECT_EQ(stream.Slices().size(), 1u);
    if (!stream.Slices().empty()) {
        EXPECT_TRUE(CH2HostSliceSetup::Prepare(stream.Slices()[0], {}, prepared).IsOk());
    }
    return prepared;
}

H2HostMacroblock Intra16x16(uint32_t chromaPattern, bool lumaAc)
{
    H2HostMacroblock mb;
    mb.mbType = 3 + 4 * chromaPattern + (lumaAc ? 12 : 0);  // DC prediction
    mb.lumaDc[0] = 5;
    if (lumaAc)
        mb.luma[3][1] = -2;
    if (chromaPattern)
        mb.chromaDc[0][0] = 3;
    return mb;
}

const H2MacroblockRecord& RecordAt(CH2FrontSliceRig& rig, int32_t slot)
{
    return *reinterpret_cast<const H2MacroblockRecord*>(rig.Ring().base + slot * kH2RecordSlotBytes);
}

// A record takes 4 slots without residual and 55 with one; consecutive
// records follow each other.
TEST(H2FrontIntraMacroblocks, RecordLengthsFollowTheResidual)
{
    H2HostMacroblock plain;  // I_NxN, coded_block_pattern 0
    const H2HostPreparedSlice slice = OneSlice(3, 1, {Intra16x16(0, false), plain, Intra16x16(2, true)});
    CH2FrontSliceRig rig(3, 1);
    ASSERT_EQ(rig.Run(slice), 3);
    EXPECT_EQ(rig.Ring().writeIndex, 55 + 4 + 55);
    EXPECT_EQ(rig.Context().picture->mbCount, 3);
    const H2MacroblockRecord& first = RecordAt(rig, 0);
    EXPECT_NE(first.flags & kH2MbResidual, 0u);
    EXPECT_EQ(first.cbpSummary, 0x40);  // the DC block alone
    EXPECT_EQ(first.chromaMode, 0x30);  // first macroblock, DC chroma
    const H2MacroblockRecord& second = RecordAt(rig, 55);
    EXPECT_EQ(second.flags & kH2MbResidual, 0u);
    EXPECT_NE(second.flags & kH2MbIntraNxN, 0u);
    EXPECT_EQ(second.cbpSummary, 0);
    EXPECT_EQ(second.chromaMode, 0x20);  // left available, upper not
    EXPECT_EQ(RecordAt(rig, 59).cbpSummary, 0x40 | 0x20 | 15);
}

// endMbAddr = mbAddr + 1 decodes exactly one macroblock, whatever follows.
TEST(H2FrontIntraMacroblocks, EndOneAfterTheFirstDecodesOne)
{
    H2HostPreparedSlice slice = OneSlice(2, 2, {Intra16x16(1, false), Intra16x16(1, false), Intra16x16(0, false),
                                                Intra16x16(0, true)});
    slice.endMbAddr = slice.mbAddr + 1;
    CH2FrontSliceRig rig(2, 2);
    EXPECT_EQ(rig.Run(slice), 1);
    EXPECT_EQ(rig.Context().picture->mbCount, 1);
    ASSERT_NE(rig.Reader().Peek(), nullptr);
    ASSERT_TRUE(rig.Reader().Release());
    EXPECT_EQ(rig.Reader().Peek(), nullptr);
}

// A slice whose geometry or addresses are damaged stops with the complement
// of the address before it writes outside the picture: without columns the
// row search would never end, and a negative address or one past the last
// row would place the macroblock outside the records and motion maps. The
// slice is one of a picture a row taller, cut to the rig's picture, so that
// an end past the picture finds macroblocks to decode.
TEST(H2FrontIntraMacroblocks, AddressesOutsideThePictureAreRefused)
{
    constexpr int kW = 3, kH = 2, kSize = kW * kH;
    std::vector<H2DamagedSliceCase> cases = H2DamagedSliceGeometry(kW, kSize);
    cases.push_back({"end past the last row", [](H2HostPreparedSlice& s) { s.endMbAddr = kSize + kW; }, ~kSize, kSize});
    const H2HostPreparedSlice taller =
        OneSlice(kW, kH + 1, std::vector<H2HostMacroblock>(kSize + kW, Intra16x16(0, false)));
    for (const H2DamagedSliceCase& c : cases) {
        H2HostPreparedSlice slice = taller;
        slice.picHeightInMbs = kH;
        slice.picSizeInMbs = slice.endMbAddr = kSize;
        c.damage(slice);
        CH2FrontSliceRig rig(kW, kH);
        EXPECT_EQ(rig.Run(slice), c.result) << c.what;
        EXPECT_EQ(rig.Context().picture->mbCount, c.macroblocks) << c.what;
        EXPECT_TRUE(rig.RingGuardIntact()) << c.what;
        // The border rows of the records and the motion maps stay as they were.
        for (int x = -1; x <= kW; ++x)
            for (int row : {-1, kH})
                EXPECT_EQ(rig.Picture().MbInfo(0, x, row).mQpAndFlags, 0) << c.what << " " << x << "," << row;
        for (int list = 0; list < 2; ++list)
            for (int x8 = -2; x8 < 2 * kW + 2; ++x8)
                for (int y8 : {-2, -1, 2 * kH, 2 * kH + 1})
                    EXPECT_EQ(rig.Picture().RefWord(0, list, x8, y8), kH2RefWordOutside)
                        << c.what << " " << list << " " << x8 << "," << y8;
    }
}

// Intra 4x4 mode bytes of the first macroblock: block 0 has no neighbours
// (0x30), block 1 its left one (0x20); a diagonal mode at block 3 or where
// the above-right is outside marks 0x40; a mode equal to the prediction
// that is coded as rem decodes one higher.
TEST(H2FrontIntraMacroblocks, ModeBytesCarryNeighbourAvailability)
{
    H2HostMacroblock mb;
    mb.intraModes[0] = 2;
    mb.intraModes[1] = 1;   // horizontal: upper-right not worked out
    mb.intraModes[3] = 3;   // diagonal down left at block 3
    mb.intraModes[5] = 7;   // vertical left, upper right outside the picture row
    mb.intraChromaPredMode = 0;
    const H2HostPreparedSlice slice = OneSlice(1, 1, {mb});
    CH2FrontSliceRig rig(1, 1);
    ASSERT_EQ(rig.Run(slice), 1);
    const H2MacroblockRecord& r = RecordAt(rig, 0);
    EXPECT_EQ(r.intraModes[0], 0x30 | 2);
    EXPECT_EQ(r.intraModes[1], 0x20 | 1);
    EXPECT_EQ(r.intraModes[2], 0x10 | 2);
    EXPECT_EQ(r.intraModes[3], 0x40 | 3);
    EXPECT_EQ(r.intraModes[5], 0x40 | 0x20 | 7);
    EXPECT_EQ(r.chromaMode, 0x30);
}

// I_PCM: an Intra16x16 DC record without neighbours whose residual is the
// samples around 128, QP 0 in its info entry, counts of 16 for the
// neighbours; qpY goes on unchanged for the next macroblock.
TEST(H2FrontIntraMacroblocks, PcmTravelsAsADcResidual)
{
    const H2HostMacroblock pcm = H2HostPcmMacroblock(11);
    const H2HostPreparedSlice slice = OneSlice(2, 1, {pcm, Intra16x16(2, true)});
    CH2FrontSliceRig rig(2, 1);
    ASSERT_EQ(rig.Run(slice), 2);
    const H2MacroblockRecord& r = RecordAt(rig, 0);
    EXPECT_EQ(r.flags, CH2HostFrontTables::PcmEntry());
    EXPECT_EQ(r.chromaMode, 0x30);
    EXPECT_EQ(r.cbpSummary, 0);
    const int16_t* luma = r.residual.mCoefficients.mValues;
    EXPECT_EQ(luma[0], pcm.pcm[0] - 128);
    EXPECT_EQ(luma[64 + 8 * 2 + 1], pcm.pcm[16 * 2 + 9] - 128);      // (9, 2): upper-right 8x8 block
    EXPECT_EQ(luma[192 + 8 * 7 + 7], pcm.pcm[16 * 15 + 15] - 128);   // (15, 15)
    EXPECT_EQ(luma[256 + 64 + 63], pcm.pcm[383] - 128);              // last Cr sample
    const H2MbInfo& info = rig.Picture().MbInfo(0, 0, 0);
    EXPECT_EQ(info.mQpAndFlags, 0x80);
    EXPECT_EQ(rig.Picture().MbInfo(0, 1, 0).mQpAndFlags & 63, slice.qpY);
    // The second macroblock's record starts 55 slots on.
    EXPECT_EQ(RecordAt(rig, 55).cbpSummary, 0x40 | 0x20 | 15);
}

// A ring with exactly 55 free slots before a 55-slot record stops: writing
// it would bring writeIndex onto readIndex, which reads as empty. 56 free
// slots take it, and the next test stops with one slot left.
TEST(H2FrontIntraMacroblocks, FiftyFiveFreeSlotsStopBeforeAnIntra16x16Record)
{
    const H2HostPreparedSlice slice = OneSlice(2, 1, {Intra16x16(0, false), Intra16x16(0, false)});
    for (int32_t free : {55, 56}) {
        SCOPED_TRACE(free);
        CH2FrontSliceRig rig(2, 1, 200);
        rig.Start(slice);
        rig.Ring().readIndex = 100;
        rig.Ring().writeIndex = 100 - free + (100 - free < 0 ? 200 : 0);
        const int32_t start = rig.Ring().writeIndex;
        const int32_t result = rig.Resume();
        EXPECT_EQ(rig.Context().queueFull, 1);
        if (free == 55) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(rig.Ring().writeIndex, start);
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(rig.Ring().writeIndex, 99);
            EXPECT_NE(rig.Ring().writeIndex, rig.Ring().readIndex);
        }
    }
}

void ExpectSameAsFfmpeg(const std::vector<uint8_t>& stream)
{
    std::string errors;
    const std::vector<uint8_t> expected = CTestFfmpegDecode::H264ToYuv420(stream, "h264-front-writer", errors);
    EXPECT_EQ(errors, "");
    for (int32_t capacity : {4096, kH2RecordLongSlots + 1}) {
        CH2FrontIntraDecoder::Options options;
        options.ringCapacity = capacity;
        CH2FrontIntraDecoder decoder(options);
        std::string error;
        ASSERT_TRUE(decoder.Decode(CH2HostStream::Parse(stream), error)) << error;
        ASSERT_NO_FATAL_FAILURE(TestExpectFramesEqual(decoder.Frames(), expected));
    }
}

// I_PCM among random intra macroblocks: the records rebuild ffmpeg's
// pictures, with and without the 8x8 transform, in two slices per frame.
TEST(H2FrontIntraMacroblocks, PcmAndRandomIntraFramesEqualFfmpeg)
{
    for (bool transform8x8 : {false, true}) {
        SCOPED_TRACE(transform8x8);
        std::mt19937 random(transform8x8 ? 611 : 610);
        const int w = 5, h = 4;
        CH2HostAnnexBWriter writer(CH2HostIntraSyntax::Sps(w, h, true), Pps(transform8x8));
        for (uint32_t frame = 0; frame < 3; ++frame) {
            writer.StartPicture(false);
            for (uint32_t first : {0u, 7u}) {
                CH2HostCavlcMbWriter& mbs =
                    writer.StartSlice(CH2HostIntraSyntax::IntraHeader(frame, first, frame == 0));
                for (uint32_t a = first; a < (first == 0 ? 7u : uint32_t(w * h)); ++a)
                    mbs.Macroblock(CH2HostIntraSyntax::RandomMacroblock(random, transform8x8, 3));
                writer.EndSlice();
            }
        }
        ExpectSameAsFfmpeg(writer.Bytes());
    }
}

// Field pairs: the field plane sets and field scans.
TEST(H2FrontIntraMacroblocks, IntraFieldPairsEqualFfmpeg)
{
    std::mt19937 random(612);
    const int w = 3, fieldHeight = 2;
    CH2HostAnnexBWriter writer(CH2HostIntraSyntax::Sps(w, fieldHeight, false), Pps(false));
    for (uint32_t frame = 0; frame < 2; ++frame)
        for (bool bottom : {false, true}) {
            writer.StartPicture(true);
            H2HostSliceHeader header = CH2HostIntraSyntax::IntraHeader(frame, 0, frame == 0 && !bottom);
            header.field_pic_flag = true;
            header.bottom_field_flag = bottom;
            if (frame == 0 && bottom)
                header.nal_unit_type = 1;
            CH2HostCavlcMbWriter& mbs = writer.StartSlice(header);
            for (int a = 0; a < w * fieldHeight; ++a)
                mbs.Macroblock(CH2HostIntraSyntax::RandomMacroblock(random, false, 3));
            writer.EndSlice();
        }
    ExpectSameAsFfmpeg(writer.Bytes());
}

// The CABAC writer's I_PCM and Intra_16x16 frames (two slices each, the
// engine restarted behind every I_PCM macroblock) and field pairs.
TEST(H2FrontIntraMacroblocks, CabacPcmAndIntra16x16FramesEqualFfmpeg)
{
    std::mt19937 random(613);
    ExpectSameAsFfmpeg(CH2HostCabacIntraStreams::Frames(random, 5, 4));
}

TEST(H2FrontIntraMacroblocks, CabacIntraFieldPairsEqualFfmpeg)
{
    std::mt19937 random(614);
    ExpectSameAsFfmpeg(CH2HostCabacIntraStreams::FieldPairs(random, 3, 2));
}

}  // namespace
