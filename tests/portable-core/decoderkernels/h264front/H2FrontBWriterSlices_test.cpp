// B slices that no encoder makes, from the CAVLC syntax writer, through the
// front end's B kernels of both direct modes beside the single-pass kernels
// over the same co-located picture: B_8x8 with every sub_mb_type (sub-8x8
// partitions beside B_Direct_8x8 quadrants), B_Direct_16x16, B_Skip, the
// 16x16, 16x8 and 8x16 types of both lists and intra macroblocks, with two
// references a list. Result, reader position, reference and vector planes
// and per-column arrays equal the single-pass kernels'. A stream of such
// pictures, whose temporal direct reads a B reference picture's motion,
// through the front and the back end (and the record reconstructor) equals
// ffmpeg's decode.
#include "portable-core/decoderkernels/h264common/H2MacroblockRecord.h"
#include "tests/portable-core/decoderkernels/h264front/H2FrontFfmpegFrames.h"
#include "tests/support/decoderkernels/h264front/CH2FrontBackDecoder.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostAnnexBWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostIntraSyntax.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"
#include "tests/support/decoderkernels/h264single/CH2SingleDecoder.h"
#include "tests/support/decoderkernels/h264single/CH2SingleSliceRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 5, kHeight = 4;

H2HostSliceHeader Header(uint32_t sliceType, uint32_t frameNum, uint32_t poc, uint32_t nalRefIdc)
{
    H2HostSliceHeader h = CH2HostIntraSyntax::IntraHeader(frameNum, 0, false);
    h.slice_type = sliceType;
    h.nal_ref_idc = nalRefIdc;
    h.pic_order_cnt_lsb = poc;
    return h;
}

std::array<int32_t, 2> Mvd(std::mt19937& random)
{
    const int range = random() % 6 == 0 ? 160 : 12;
    return {int32_t(random() % uint32_t(2 * range + 1)) - range, int32_t(random() % uint32_t(2 * range + 1)) - range};
}

// B sub_mb_type: partitions and lists (bit 0 list 0, bit 1 list 1); 0 is direct.
int SubParts(uint32_t sub) { return sub <= 3 ? 1 : sub >= 10 ? 4 : 2; }
bool SubUses(uint32_t sub, int list)
{
    static constexpr int kLists[13] = {0, 1, 2, 3, 1, 1, 2, 2, 3, 3, 1, 2, 3};
    return (kLists[sub] >> list) & 1;
}

void WriteBFrame(CH2HostAnnexBWriter& writer, std::mt19937& random, const H2HostSliceHeader& header)
{
    writer.StartPicture(false);
    CH2HostCavlcMbWriter& mbs = writer.StartSlice(header);
    // B_L0_16x16 .. B_Bi_8x16: the lists of the one or two partitions.
    static constexpr int kParts[22][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {1, 1}, {1, 1}, {2, 2}, {2, 2},
                                          {1, 2}, {1, 2}, {2, 1}, {2, 1}, {1, 3}, {1, 3}, {2, 3}, {2, 3},
                                          {3, 1}, {3, 1}, {3, 2}, {3, 2}, {3, 3}, {3, 3}};
    for (int a = 0; a < kWidth * kHeight; ++a) {
        const uint32_t pick = random() % 8;
        if (pick == 0) {
            mbs.Skip();
            continue;
        }
        if (pick == 1) {
            H2HostMacroblock mb = CH2HostIntraSyntax::RandomMacroblock(random, false, 4);
            mb.mbType += 23;
            mbs.Macroblock(mb);
            continue;
        }
        H2HostMacroblock mb;
        mb.mbType = pick < 6 ? 22 : random() % 22;
        if (mb.mbType == 22) {
            // Direct quadrants beside sub-8x8 partitions.
            for (int q = 0; q < 4; ++q)
                mb.subMbType[q] = random() % 3 == 0 ? 0 : random() % 13;
            for (int list = 0; list < 2; ++list)
                for (int q = 0; q < 4; ++q) {
                    if (!SubUses(mb.subMbType[q], list))
                        continue;
                    mb.refIdx[list][q] = random() % 2;
                    for (int p = 0; p < SubParts(mb.subMbType[q]); ++p)
                        mb.mvd[list].push_back(Mvd(random));
                }
        } else if (mb.mbType != 0) {
            const int parts = mb.mbType <= 3 ? 1 : 2;
            for (int list = 0; list < 2; ++list)
                for (int p = 0; p < parts; ++p)
                    if ((kParts[mb.mbType][p] >> list) & 1) {
                        mb.refIdx[list][p] = random() % 2;
                        mb.mvd[list].push_back(Mvd(random));
                    }
        }
        mb.codedBlockPattern = random() % 3 == 0 ? uint32_t(random() % 48) : 0;
        mb.mbQpDelta = int32_t(random() % 5) - 2;
        for (auto& block : mb.luma)
            if (random() % 3 == 0)
                block[random() % 16] = int16_t(int(random() % 9) - 4);
        mbs.Macroblock(mb);
    }
    writer.EndSlice();
}

TEST(H2FrontBWriterSlices, SubPartitionsAndMixedDirectQuadrantsEqualTheSinglePassKernels)
{
    for (const bool spatial : {true, false}) {
        SCOPED_TRACE(spatial ? "spatial" : "temporal");
        std::mt19937 random(spatial ? 66 : 67);
        H2HostSps sps = CH2HostIntraSyntax::Sps(kWidth, kHeight, true);
        sps.pic_order_cnt_type = 0;
        sps.max_num_ref_frames = 3;
        H2HostPps pps;
        pps.deblocking_filter_control_present_flag = true;
        CH2HostAnnexBWriter writer(sps, pps);
        H2HostSliceHeader idr = Header(7, 0, 0, 1);
        idr.nal_unit_type = 5;
        writer.StartPicture(false);
        CH2HostCavlcMbWriter& intra = writer.StartSlice(idr);
        for (int a = 0; a < kWidth * kHeight; ++a)
            intra.Macroblock(CH2HostIntraSyntax::RandomMacroblock(random, false, 4));
        writer.EndSlice();
        for (uint32_t poc : {4u, 8u, 12u}) {
            H2HostSliceHeader b = Header(6, 1, poc, 0);
            b.direct_spatial_mv_pred_flag = spatial;
            b.num_ref_idx_active_override_flag = true;
            b.num_ref_idx_l0_active_minus1 = 1;
            b.num_ref_idx_l1_active_minus1 = 1;
            WriteBFrame(writer, random, b);
        }
        const CH2HostStream stream = CH2HostStream::Parse(writer.Bytes());
        int checked = 0;
        for (const CH2HostStream::Slice& slice : stream.Slices()) {
            if (!slice.header.IsB())
                continue;
            SCOPED_TRACE(checked);
            H2HostPreparedSlice prepared;
            ASSERT_TRUE(CH2HostSliceSetup::Prepare(slice, {}, prepared).IsOk());
            CH2SingleSliceRig single(kWidth, kHeight);
            const int32_t expected = single.Run(prepared);
            ASSERT_EQ(expected, prepared.endMbAddr);
            CH2FrontSliceRig front(kWidth, kHeight);
            front.SetColocated(&single.SliceTables());
            ASSERT_EQ(front.Run(prepared), expected);
            EXPECT_EQ(front.BitReader().mBitPos, single.Reader().mBitPos);
            EXPECT_EQ(front.Context().qpY, single.Context().mQpY);
            for (int list = 0; list < 2; ++list) {
                for (int y = -2; y < 2 * kHeight; ++y)
                    for (int x = -2; x < 2 * kWidth; ++x)
                        ASSERT_EQ(front.Picture().RefWord(0, list, x, y), single.Picture().RefWord(0, list, x, y))
                            << "list " << list << " 8x8 block " << x << ", " << y;
                for (int y = -4; y < 4 * kHeight; ++y)
                    for (int x = -4; x < 4 * kWidth; ++x)
                        ASSERT_EQ(front.Picture().Mv(0, list, x, y), single.Picture().Mv(0, list, x, y))
                            << "list " << list << " 4x4 block " << x << ", " << y;
            }
            EXPECT_EQ(std::memcmp(front.Arrays().TopSummaries(), single.Arrays().TopSummaries(),
                                  front.Arrays().SummaryCount() * sizeof(uint16_t)),
                      0);
            EXPECT_TRUE(front.RingGuardIntact());
            ++checked;
        }
        EXPECT_EQ(checked, 3);
    }
}

// Two intra references (order counts 0 and 16), a B reference picture
// between them (8), then non-reference B pictures (4 and 12) whose list 1
// starts with the B reference: its motion is their co-located motion.
std::vector<uint8_t> BStream(bool spatial)
{
    std::mt19937 random(spatial ? 68 : 69);
    H2HostSps sps = CH2HostIntraSyntax::Sps(kWidth, kHeight, true);
    sps.pic_order_cnt_type = 0;
    sps.max_num_ref_frames = 3;
    H2HostPps pps;
    pps.deblocking_filter_control_present_flag = true;
    CH2HostAnnexBWriter writer(sps, pps);
    for (uint32_t frame = 0; frame < 2; ++frame) {
        H2HostSliceHeader h = Header(7, frame, frame * 16, 1);
        h.nal_unit_type = frame == 0 ? 5 : 1;
        writer.StartPicture(false);
        CH2HostCavlcMbWriter& intra = writer.StartSlice(h);
        for (int a = 0; a < kWidth * kHeight; ++a)
            intra.Macroblock(CH2HostIntraSyntax::RandomMacroblock(random, false, 4));
        writer.EndSlice();
    }
    const struct {
        uint32_t frameNum, poc, refIdc;
    } kBs[3] = {{2, 8, 1}, {3, 4, 0}, {3, 12, 0}};
    for (const auto& picture : kBs) {
        H2HostSliceHeader b = Header(6, picture.frameNum, picture.poc, picture.refIdc);
        b.direct_spatial_mv_pred_flag = spatial;
        b.num_ref_idx_active_override_flag = true;
        // The later pictures' list 0 takes all three references, so every
        // picture the co-located one refers to is in it.
        b.num_ref_idx_l0_active_minus1 = picture.refIdc != 0 ? 1 : 2;
        b.num_ref_idx_l1_active_minus1 = 1;
        WriteBFrame(writer, random, b);
    }
    return writer.Bytes();
}

// The frames equal ffmpeg's; else the first frame and sample that differ.
testing::AssertionResult SameFrames(const std::vector<std::vector<uint8_t>>& frames, const std::vector<uint8_t>& joined)
{
    size_t at = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const std::vector<uint8_t>& frame = frames[i];
        if (at + frame.size() > joined.size())
            return testing::AssertionFailure() << "frame " << i << " is past ffmpeg's last";
        for (size_t b = 0; b < frame.size(); ++b)
            if (frame[b] != joined[at + b])
                return testing::AssertionFailure() << "frame " << i << " differs at byte " << b << ": "
                                                   << int(frame[b]) << " for " << int(joined[at + b]);
        at += frame.size();
    }
    if (at != joined.size())
        return testing::AssertionFailure() << frames.size() << " frames, fewer than ffmpeg's";
    return testing::AssertionSuccess();
}

// The single-pass decoder, and the front end with each consumer of its
// rings, against ffmpeg.
void ExpectFfmpegsPictures(bool spatial, std::initializer_list<int> consumers)
{
    const std::vector<uint8_t> bytes = BStream(spatial);
    const std::vector<uint8_t> expected = FfmpegFrames(bytes);
    ASSERT_EQ(expected.size(), size_t(5 * 384 * kWidth * kHeight));
    const CH2HostStream stream = CH2HostStream::Parse(bytes);
    CH2SingleDecoder single;
    std::string error;
    ASSERT_TRUE(single.Decode(stream, error)) << error;
    EXPECT_TRUE(SameFrames(single.Frames(), expected));
    // 0: the back end with a large ring, 1: with a ring for one record,
    // 2: the host's record reconstructor.
    for (const int consumer : consumers) {
        CH2FrontBackDecoder::Options options;
        options.ringCapacity = consumer == 1 ? kH2RecordLongSlots + 1 : 8192;
        options.reconstructor = consumer == 2;
        CH2FrontBackDecoder decoder(options);
        ASSERT_TRUE(decoder.Decode(stream, error)) << error;
        EXPECT_EQ(decoder.TwoStageSlices(), 5);
        EXPECT_TRUE(SameFrames(decoder.Frames(), expected)) << "consumer " << consumer;
    }
}

TEST(H2FrontBWriterPictures, ThroughTheFrontAndTheBackEndEqualFfmpegs)
{
    for (const bool spatial : {true, false}) {
        SCOPED_TRACE(spatial ? "spatial" : "temporal");
        ExpectFfmpegsPictures(spatial, {0, 1, 2});
    }
}

}  // namespace
