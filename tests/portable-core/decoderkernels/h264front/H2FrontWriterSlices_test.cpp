// P slices that no encoder writes (P_8x8ref0, P_8x8 with 4x4 sub-partitions
// in every quadrant, vectors far past the picture's edges; in frames and in
// field pairs) from the syntax writer, and the P slices of the fixtures: the front end's planes equal the
// single-pass kernels' motion maps, its motion records equal the prediction
// blocks the single-pass kernels handed their interpolation functions, and
// the writer's pictures through the front and the back end (or the record
// reconstructor) equal ffmpeg's.
#include "tests/portable-core/decoderkernels/h264front/H2FrontFfmpegFrames.h"
#include "tests/support/CTestFixtureName.h"
#include "tests/support/decoderkernels/h264front/CH2FrontBackDecoder.h"
#include "tests/support/decoderkernels/h264front/CH2FrontIntraDecoder.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostAnnexBWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostCavlcMbWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostInterpolation.h"
#include "tests/support/decoderkernels/h264host/CH2HostInterpolationLog.h"
#include "tests/support/decoderkernels/h264host/CH2HostIntraSyntax.h"
#include "tests/support/decoderkernels/h264host/CH2HostSyntaxWriter.h"
#include "tests/support/decoderkernels/h264single/CH2SingleDecoder.h"
#include "tests/support/decoderkernels/h264single/CH2SingleIntraDecoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidthInMbs = 4;
constexpr int kHeightInMbs = 3;

std::string Fixture(const std::string& name) { return std::string(PONTARO_H264_FIXTURES) + "/" + name; }

H2HostSliceHeader Header(uint32_t sliceType, uint32_t frameNum, bool idr, uint32_t refIdc)
{
    H2HostSliceHeader h;
    h.nal_ref_idc = refIdc;
    h.nal_unit_type = idr ? 5 : 1;
    h.slice_type = sliceType;
    h.frame_num = frameNum;
    h.disable_deblocking_filter_idc = 1;
    return h;
}

// Two pictures of random I_PCM samples, then P pictures over both whose
// macroblocks are P_8x8ref0 and P_8x8 with 4x4 sub-partitions in every
// quadrant, mixed sub-partitions, 16x16 blocks far outside the picture,
// skipped macroblocks and some residual. With fields, every picture is a
// field pair (a frame of twice the height): the first frame's fields are I,
// the P fields take two reference fields.
std::vector<uint8_t> WriterStream(bool fields = false)
{
    H2HostSps sps;
    sps.profile_idc = 100;
    sps.level_idc = 40;
    sps.pic_order_cnt_type = 2;
    sps.max_num_ref_frames = 3;
    sps.pic_width_in_mbs_minus1 = kWidthInMbs - 1;
    sps.pic_height_in_map_units_minus1 = kHeightInMbs - 1;
    sps.frame_mbs_only_flag = !fields;
    sps.direct_8x8_inference_flag = true;
    H2HostPps pps;
    pps.deblocking_filter_control_present_flag = true;
    CH2HostAnnexBWriter writer(sps, pps);
    std::mt19937 random(fields ? 66 : 65);
    const int count = kWidthInMbs * kHeightInMbs;  // of a frame or of a field
    for (uint32_t frame = 0; frame < 2; ++frame)
        for (int parity = 0; parity < (fields ? 2 : 1); ++parity) {
            writer.StartPicture(fields);
            const bool idr = frame == 0 && parity == 0;
            H2HostSliceHeader h = Header(7, frame, idr, 1);
            h.field_pic_flag = fields;
            h.bottom_field_flag = parity == 1;
            CH2HostCavlcMbWriter& mbs = writer.StartSlice(h);
            for (int i = 0; i < count; ++i) {
                H2HostMacroblock pcm;
                pcm.mbType = 25;
                for (uint8_t& sample : pcm.pcm)
                    sample = uint8_t(random());
                mbs.Macroblock(pcm);
            }
            writer.EndSlice();
        }
    auto mvds = [&](H2HostMacroblock& mb, int parts, int range) {
        for (int i = 0; i < parts; ++i)
            mb.mvd[0].push_back({int32_t(random() % (2 * range + 1)) - range,
                                 int32_t(random() % (2 * range + 1)) - range});
    };
    for (uint32_t picture = 0; picture < 3; ++picture)
        for (int parity = 0; parity < (fields ? 2 : 1); ++parity) {
            writer.StartPicture(fields);
            H2HostSliceHeader p = Header(5, 2 + picture, false, picture < 2 ? 1 : 0);
            p.field_pic_flag = fields;
            p.bottom_field_flag = parity == 1;
            p.num_ref_idx_active_override_flag = true;
            p.num_ref_idx_l0_active_minus1 = 1;
            CH2HostCavlcMbWriter& mbs = writer.StartSlice(p);
            for (int i = 0; i < count; ++i) {
                const int shape = int((i + picture + parity) % 6);
                if (shape == 5) {
                    mbs.Skip();
                    continue;
                }
                H2HostMacroblock mb;
                if (shape == 0 || shape == 1) {
                    // 4x4 sub-partitions in every quadrant; P_8x8ref0 or refs
                    // 0/1 per quadrant.
                    mb.mbType = shape == 0 ? 4 : 3;
                    for (int q = 0; q < 4; ++q) {
                        mb.subMbType[q] = 3;
                        mb.refIdx[0][q] = uint32_t(random() % 2);
                    }
                    mvds(mb, 16, 24);
                } else if (shape == 2) {
                    mb.mbType = 3;  // every sub type once
                    int parts = 0;
                    for (int q = 0; q < 4; ++q) {
                        mb.subMbType[q] = uint32_t((q + i) % 4);
                        mb.refIdx[0][q] = uint32_t(random() % 2);
                        parts += mb.subMbType[q] == 0 ? 1 : mb.subMbType[q] == 3 ? 4 : 2;
                    }
                    mvds(mb, parts, 40);
                } else if (shape == 3) {
                    mb.mbType = 0;  // P_L0_16x16 pointing far outside
                    mb.refIdx[0][0] = uint32_t(random() % 2);
                    mvds(mb, 1, 400);
                } else {
                    mb.mbType = 1 + uint32_t(random() % 2);  // 16x8 or 8x16
                    mb.refIdx[0][0] = 1;
                    mb.refIdx[0][1] = 0;
                    mvds(mb, 2, 60);
                }
                if (i % 3 == 0) {
                    mb.codedBlockPattern = 0x11;
                    mb.luma[0][0] = int16_t(int(random() % 9) - 4);
                    mb.luma[1][2] = 3;
                    mb.chromaDc[0][0] = -2;
                }
                mbs.Macroblock(mb);
            }
            writer.EndSlice();
        }
    return writer.Bytes();
}

std::vector<uint8_t> Joined(const std::vector<std::vector<uint8_t>>& frames)
{
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& frame : frames)
        out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

// Decodes a stream through the single-pass kernels with a logging
// interpolation table; every P slice goes through the front end too, over
// the same reference pictures, and its records and planes are compared.
struct Comparison {
    int slices = 0;
    int64_t lumaBlocks = 0;   // fractional or clamped luma blocks compared
    int64_t chromaBlocks = 0;
    bool comparePlanes = true;  // one slice per picture: the whole maps
};

void CompareWithSinglePass(const CH2HostStream& stream, Comparison& comparison)
{
    CH2SingleDecoder::Options options;
    options.slice = [&](const CH2SingleDecoder::SliceJob& job) -> int32_t {
        const H2HostPreparedSlice& prepared = job.prepared;
        if ((static_cast<int>(prepared.kind) & 3) != 1)
            return CH2SingleIntraDecoder::RunEntry(prepared.kind, &job.context);
        CH2HostInterpolationLog log(job.context.mLumaInterp, job.context.mChromaInterp);
        const int32_t status = CH2SingleIntraDecoder::RunEntry(prepared.kind, &job.context);
        std::vector<CH2HostInterpolationLog::Call> luma, chroma;
        for (const CH2HostInterpolationLog::Call& call : log.Calls())
            (call.chroma ? chroma : luma).push_back(call);

        const int width = prepared.picWidthInMbs, height = job.picture.FrameHeightInMbs();
        CH2FrontSliceRig rig(width, height, prepared.picSizeInMbs * kH2RecordLongSlots + 1,
                             prepared.picSizeInMbs * 32 + 1);
        rig.SetReferences(job.tables.mRefLists[0], job.tables.mRefLists[1]);
        EXPECT_EQ(rig.Run(prepared), status);
        EXPECT_EQ(rig.Context().queueFull, 0);
        size_t nextLuma = 0, nextChroma = 0;
        const H2SlotRing& ring = rig.MotionRing();
        while (const H2MacroblockRecord* record = rig.Reader().Peek()) {
            const auto* first = reinterpret_cast<const H2PredBlock*>(ring.base + ptrdiff_t(ring.readIndex) * 32);
            const auto* lumaEnd = reinterpret_cast<const H2PredBlock*>(record->mcLumaEnd);
            const auto* chromaEnd = reinterpret_cast<const H2PredBlock*>(record->mcChromaEnd);
            if (record->mcLumaEnd != nullptr) {
                for (const H2PredBlock* b = first; b < lumaEnd; ++b) {
                    if (CH2HostInterpolation::LumaIndex(b->mLumaWord) == 0)
                        continue;  // copied inline, never handed to a function
                    ++comparison.lumaBlocks;
                    if (nextLuma >= luma.size()) {
                        ADD_FAILURE() << "more fractional luma blocks than the single-pass kernels interpolated";
                        break;
                    }
                    const H2PredBlock& logged = luma[nextLuma++].block;
                    EXPECT_EQ(b->mLumaSrc, logged.mLumaSrc) << "luma block " << nextLuma - 1;
                    EXPECT_EQ(b->mLumaWord, logged.mLumaWord) << "luma block " << nextLuma - 1;
                }
                for (const H2PredBlock* b = first; b < chromaEnd; ++b) {
                    if (b->mCbSrc == nullptr || CH2HostInterpolation::ChromaIndex(b->mChromaWord) == 0)
                        continue;
                    ++comparison.chromaBlocks;
                    if (nextChroma >= chroma.size()) {
                        ADD_FAILURE() << "more fractional chroma blocks than the single-pass kernels interpolated";
                        break;
                    }
                    const H2PredBlock& logged = chroma[nextChroma++].block;
                    EXPECT_EQ(b->mCbSrc, logged.mCbSrc) << "chroma block " << nextChroma - 1;
                    EXPECT_EQ(b->mCrSrc, logged.mCrSrc) << "chroma block " << nextChroma - 1;
                    EXPECT_EQ(b->mChromaWord, logged.mChromaWord) << "chroma block " << nextChroma - 1;
                }
            }
            EXPECT_TRUE(rig.ReleaseMotion(*record, nullptr));
            EXPECT_TRUE(rig.Reader().Release());
        }
        EXPECT_EQ(nextLuma, luma.size());
        EXPECT_EQ(nextChroma, chroma.size());
        if (comparison.comparePlanes) {
            const int view = prepared.view;
            const int rows = view == 0 ? height : height / 2;
            for (int list = 0; list < 2; ++list) {
                for (int y = -2; y < 2 * rows; ++y)
                    for (int x = -2; x < 2 * width; ++x)
                        EXPECT_EQ(rig.Picture().RefWord(view, list, x, y), job.picture.RefWord(view, list, x, y))
                            << "list " << list << " 8x8 block " << x << ", " << y;
                for (int y = -4; y < 4 * rows; ++y)
                    for (int x = -4; x < 4 * width; ++x)
                        EXPECT_EQ(rig.Picture().Mv(view, list, x, y), job.picture.Mv(view, list, x, y))
                            << "list " << list << " 4x4 block " << x << ", " << y;
            }
        }
        ++comparison.slices;
        return status;
    };
    CH2SingleDecoder decoder(options);
    std::string error;
    ASSERT_TRUE(decoder.Decode(stream, error)) << error;
}

class H2FrontWriterPictures : public testing::TestWithParam<bool> {};

TEST_P(H2FrontWriterPictures, ThroughTheFrontAndTheBackEndEqualFfmpegs)
{
    const bool fields = GetParam();
    const std::vector<uint8_t> bytes = WriterStream(fields);
    const std::vector<uint8_t> expected = FfmpegFrames(bytes);
    ASSERT_EQ(expected.size(), size_t(5 * 384 * kWidthInMbs * kHeightInMbs * (fields ? 2 : 1)));
    const CH2HostStream stream = CH2HostStream::Parse(bytes);
    CH2SingleDecoder single;
    std::string error;
    ASSERT_TRUE(single.Decode(stream, error)) << error;
    EXPECT_EQ(Joined(single.Frames()), expected);
    // The back end with a large ring and with a ring for one record, and
    // the host's record reconstructor.
    for (int consumer = 0; consumer < 3; ++consumer) {
        CH2FrontBackDecoder::Options options;
        options.ringCapacity = consumer == 1 ? kH2RecordLongSlots + 1 : 8192;
        options.reconstructor = consumer == 2;
        CH2FrontBackDecoder decoder(options);
        ASSERT_TRUE(decoder.Decode(stream, error)) << error;
        EXPECT_EQ(decoder.TwoStageSlices(), fields ? 10 : 5);
        EXPECT_EQ(Joined(decoder.Frames()), expected) << "consumer " << consumer;
    }
}

INSTANTIATE_TEST_SUITE_P(FramesAndFields, H2FrontWriterPictures, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Fields" : "Frames"; });

TEST_P(H2FrontWriterPictures, RecordsAndPlanesEqualTheSinglePassKernels)
{
    const bool fields = GetParam();
    const CH2HostStream stream = CH2HostStream::Parse(WriterStream(fields));
    Comparison comparison;
    CompareWithSinglePass(stream, comparison);
    EXPECT_EQ(comparison.slices, fields ? 6 : 3);
    // Every macroblock but the skipped ones has fractional blocks.
    EXPECT_GT(comparison.lumaBlocks, 3 * 16 * 4);
    EXPECT_GT(comparison.chromaBlocks, 3 * 16 * 4);
}

class H2FrontFixtureRecords : public testing::TestWithParam<const char*> {};

TEST_P(H2FrontFixtureRecords, RecordsEqualTheSinglePassBlocks)
{
    const CH2HostStream stream = CH2HostStream::Load(Fixture(std::string(GetParam()) + ".264"));
    Comparison comparison;
    comparison.comparePlanes = false;  // slices of one picture share the maps
    CompareWithSinglePass(stream, comparison);
    EXPECT_GT(comparison.slices, 0);
    EXPECT_GT(comparison.lumaBlocks, 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, H2FrontFixtureRecords,
                         testing::Values("cavlc-p-16x16", "cavlc-p-ref4-partitions", "cavlc-p-scroll",
                                         "cavlc-p-weightp", "cavlc-pb-slices3", "cavlc-pb-mbaff",
                                         "cavlc-pb-mbaff-16x32", "cabac-p-ref4-partitions", "cabac-p-scroll",
                                         "cabac-p-weightp", "cabac-pb-slicemaxmbs1", "cabac-pb-mbaff"),
                         CTestFixtureName());

// A picture's second slice under a sequence parameter set of another size, or
// coded as a field of a frame picture: every decoder refuses it before it
// walks the slice's addresses (a smaller set once read past its map).
TEST(H2FrontWriterSlices, ASliceOfAnotherSizeOrStructureThanItsPictureIsRefused)
{
    enum class Change { Smaller, Larger, Field };
    for (const Change change : {Change::Smaller, Change::Larger, Change::Field}) {
        SCOPED_TRACE(change == Change::Smaller ? "smaller" : change == Change::Larger ? "larger" : "field");
        std::mt19937 random(71);
        H2HostSps sps = CH2HostIntraSyntax::Sps(kWidthInMbs, 2, false);  // four rows
        sps.pic_order_cnt_type = 0;
        H2HostPps pps;
        pps.deblocking_filter_control_present_flag = true;
        CH2HostAnnexBWriter writer(sps, pps);
        H2HostSliceHeader first = CH2HostIntraSyntax::IntraHeader(0, 0, true);
        writer.StartPicture(false);
        CH2HostCavlcMbWriter& row = writer.StartSlice(first);
        for (int a = 0; a < kWidthInMbs; ++a)
            row.Macroblock(CH2HostIntraSyntax::RandomMacroblock(random, false, 4));
        writer.EndSlice();
        // The decoders refuse the second slice on its header: its data is
        // the rest of the first picture's.
        H2HostSliceHeader second = first;
        second.first_mb_in_slice = kWidthInMbs;
        if (change == Change::Field) {
            second.field_pic_flag = true;
        } else {
            H2HostSps other = sps;
            other.pic_height_in_map_units_minus1 = change == Change::Smaller ? 0 : 3;
            writer.AppendNal(CH2HostSyntaxWriter::SpsNal(other));
        }
        CH2HostCavlcMbWriter& rest = writer.StartSlice(second);
        for (int a = kWidthInMbs; a < 4 * kWidthInMbs; ++a)
            rest.Macroblock(CH2HostIntraSyntax::RandomMacroblock(random, false, 4));
        writer.EndSlice();
        const CH2HostStream stream = CH2HostStream::Parse(writer.Bytes());
        const std::string expected = std::string("slice 1: ") + H2HostPictureShape::kOther;
        std::string error;
        EXPECT_FALSE(CH2SingleDecoder().Decode(stream, error));
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        error.clear();
        EXPECT_FALSE(CH2FrontBackDecoder().Decode(stream, error));
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        error.clear();
        EXPECT_FALSE(CH2SingleIntraDecoder().Decode(stream, error));
        EXPECT_EQ(error, expected);
        error.clear();
        EXPECT_FALSE(CH2FrontIntraDecoder().Decode(stream, error));
        EXPECT_EQ(error, expected);
    }
}

}  // namespace
