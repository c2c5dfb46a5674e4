// Inter streams that no encoder makes, from the CAVLC syntax writer: P_8x8ref0
// and sub-partitions of every kind, a long-term reference made by memory
// management operations, B_8x8 with sub-8x8 partitions and direct quadrants
// in both direct modes, explicit bi-predictive weights of 100 (whose
// products leave 16 bits), and field pairs with marking operations and list
// modifications of their own. The kernels' pictures equal ffmpeg's, in the
// scalar and the vector form, and with the back end's interpolation kernels.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "tests/support/CTestFfmpegDecode.h"
#include "tests/support/decoderkernels/TestExpectFramesEqual.h"
#include "tests/support/decoderkernels/h264host/CH2HostAnnexBWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostIntraSyntax.h"
#include "tests/support/decoderkernels/h264host/CH2HostSyntaxWriter.h"
#include "tests/support/decoderkernels/h264single/CH2SingleDecoder.h"
#include "tests/support/decoderkernels/h264single/CH2SingleIntraDecoder.h"
#include "tests/support/decoderkernels/h264single/H2LowpassFunctionTables.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 5, kHeight = 4;

using Kernel = std::function<int32_t(H2KernelKind, H2SliceContext*)>;

// plainCode: against ffmpeg's plain C code, whose weighted sums do not
// saturate as its vector code's do when weights leave 16 bits. kernel: runs
// each slice's entry point in place of the host.
void ExpectSameAsFfmpeg(const std::vector<uint8_t>& stream, size_t frames, bool plainCode = false,
                        const Kernel& kernel = {})
{
    std::string errors;
    const std::vector<uint8_t> expected =
        CTestFfmpegDecode::H264ToYuv420(stream, "h264-single-inter-writer", errors, plainCode);
    // Nothing from the decoder (the null muxer's timestamp notes of field
    // pairs do not count).
    EXPECT_EQ(errors.find("[h264"), std::string::npos) << errors;
    ASSERT_EQ(expected.size(), frames * kWidth * kHeight * 384);
    // Scalar and vector kernels with the host's interpolation, then the
    // vector kernels with the back end's.
    for (const int form : {0, 1, 2}) {
        const bool vector = form != 0;
        SCOPED_TRACE(form == 0 ? "scalar" : form == 1 ? "vector" : "vector, back end's interpolation");
        CNoxCpuFeatureOverride cpu(vector ? NoxGetCpuFeatureFlags() : (NoxGetCpuFeatureFlags() & ~NoxCpuSSE41));
        CH2SingleDecoder::Options options;
        if (form == 2)
            options.interpolation = H2InstallLowpassInterpolation;
        options.kernel = kernel;
        CH2SingleDecoder decoder(options);
        std::string error;
        ASSERT_TRUE(decoder.Decode(CH2HostStream::Parse(stream), error)) << error;
        ASSERT_NO_FATAL_FAILURE(TestExpectFramesEqual(decoder.Frames(), expected));
    }
}

H2HostSps Sps()
{
    H2HostSps sps = CH2HostIntraSyntax::Sps(kWidth, kHeight, true);
    sps.pic_order_cnt_type = 0;
    sps.max_num_ref_frames = 3;
    return sps;
}

// The loop filter stays off: the header carries its control.
H2HostPps Pps()
{
    H2HostPps pps;
    pps.deblocking_filter_control_present_flag = true;
    return pps;
}

H2HostSliceHeader Header(uint32_t sliceType, uint32_t frameNum, uint32_t poc, uint32_t nalRefIdc)
{
    H2HostSliceHeader h = CH2HostIntraSyntax::IntraHeader(frameNum, 0, false);
    h.slice_type = sliceType;
    h.nal_ref_idc = nalRefIdc;
    h.pic_order_cnt_lsb = poc;
    return h;
}

// A few small levels in the coded quadrants and chroma, as the pattern says.
void Residual(std::mt19937& random, H2HostMacroblock& mb)
{
    mb.codedBlockPattern = random() % 3 == 0 ? uint32_t(random() % 48) : 0;
    mb.mbQpDelta = int32_t(random() % 5) - 2;
    for (auto& block : mb.luma)
        if (random() % 3 == 0)
            block[random() % 16] = int16_t(int(random() % 9) - 4);
    for (int c = 0; c < 2; ++c) {
        mb.chromaDc[c][random() % 4] = int16_t(int(random() % 7) - 3);
        mb.chromaAc[c][random() % 4][1 + random() % 15] = int16_t(int(random() % 5) - 2);
    }
}

std::array<int32_t, 2> Mvd(std::mt19937& random)
{
    // Now and then far enough to reach past the picture's edges.
    const int range = random() % 6 == 0 ? 160 : 12;
    return {int32_t(random() % uint32_t(2 * range + 1)) - range, int32_t(random() % uint32_t(2 * range + 1)) - range};
}

// Sub-partitions per sub_mb_type (P: 0..3, B: 0..12) and the lists they use.
int SubParts(bool b, uint32_t sub)
{
    if (!b)
        return sub == 0 ? 1 : sub == 3 ? 4 : 2;
    if (sub <= 3)
        return 1;
    return sub >= 10 ? 4 : 2;
}
bool SubUses(uint32_t sub, int list)
{
    static constexpr int kLists[13] = {0, 1, 2, 3, 1, 1, 2, 2, 3, 3, 1, 2, 3};  // bit 0 list 0, bit 1 list 1
    return (kLists[sub] >> list) & 1;
}

void WriteIntraFrame(CH2HostAnnexBWriter& writer, std::mt19937& random, const H2HostSliceHeader& header)
{
    writer.StartPicture(header.field_pic_flag);
    CH2HostCavlcMbWriter& mbs = writer.StartSlice(header);
    for (int a = 0; a < kWidth * kHeight / (header.field_pic_flag ? 2 : 1); ++a)
        mbs.Macroblock(CH2HostIntraSyntax::RandomMacroblock(random, false, 4));
    writer.EndSlice();
}

// A random intra macroblock in a P or B slice, whose intra mb_type values
// start at intraBase.
void WriteIntraMacroblock(CH2HostCavlcMbWriter& mbs, std::mt19937& random, uint32_t intraBase)
{
    H2HostMacroblock mb = CH2HostIntraSyntax::RandomMacroblock(random, false, 4);
    mb.mbType += intraBase;
    mbs.Macroblock(mb);
}

// A P frame of P_8x8ref0, P_8x8, the 16x16 / 16x8 / 8x16 types, skips and
// now and then an intra macroblock, with references 0..refs - 1.
void WritePFrame(CH2HostAnnexBWriter& writer, std::mt19937& random, const H2HostSliceHeader& header, uint32_t refs)
{
    writer.StartPicture(header.field_pic_flag);
    CH2HostCavlcMbWriter& mbs = writer.StartSlice(header);
    for (int a = 0; a < kWidth * kHeight / (header.field_pic_flag ? 2 : 1); ++a) {
        const uint32_t pick = random() % 7;
        if (pick == 0) {
            mbs.Skip();
            continue;
        }
        if (pick == 1) {
            WriteIntraMacroblock(mbs, random, 5);
            continue;
        }
        H2HostMacroblock mb;
        mb.mbType = pick == 2 ? 4 : pick == 3 ? 3 : pick - 4;  // P_8x8ref0, P_8x8, then 0..2
        if (mb.mbType >= 3) {
            for (int q = 0; q < 4; ++q) {
                mb.subMbType[q] = random() % 4;
                mb.refIdx[0][q] = mb.mbType == 4 ? 0 : random() % refs;
                for (int p = 0; p < SubParts(false, mb.subMbType[q]); ++p)
                    mb.mvd[0].push_back(Mvd(random));
            }
        } else {
            for (int p = 0; p < (mb.mbType == 0 ? 1 : 2); ++p) {
                mb.refIdx[0][p] = random() % refs;
                mb.mvd[0].push_back(Mvd(random));
            }
        }
        Residual(random, mb);
        mbs.Macroblock(mb);
    }
    writer.EndSlice();
}

// A B frame of B_8x8 with every sub_mb_type, B_Direct_16x16, B_Skip and the
// other macroblock types.
void WriteBFrame(CH2HostAnnexBWriter& writer, std::mt19937& random, const H2HostSliceHeader& header)
{
    writer.StartPicture(header.field_pic_flag);
    CH2HostCavlcMbWriter& mbs = writer.StartSlice(header);
    const uint32_t refs[2] = {header.num_ref_idx_l0_active_minus1 + 1, header.num_ref_idx_l1_active_minus1 + 1};
    for (int a = 0; a < kWidth * kHeight / (header.field_pic_flag ? 2 : 1); ++a) {
        const uint32_t pick = random() % 8;
        if (pick == 0) {
            mbs.Skip();
            continue;
        }
        if (pick == 1) {
            WriteIntraMacroblock(mbs, random, 23);
            continue;
        }
        H2HostMacroblock mb;
        // B_8x8 half the time, else any type 0..21.
        mb.mbType = pick < 6 ? 22 : random() % 22;
        if (mb.mbType == 22) {
            for (int q = 0; q < 4; ++q)
                mb.subMbType[q] = random() % 13;
            for (int list = 0; list < 2; ++list)
                for (int q = 0; q < 4; ++q) {
                    if (!SubUses(mb.subMbType[q], list))
                        continue;
                    mb.refIdx[list][q] = random() % refs[list];
                    for (int p = 0; p < SubParts(true, mb.subMbType[q]); ++p)
                        mb.mvd[list].push_back(Mvd(random));
                }
        } else if (mb.mbType != 0) {
            // B_L0_16x16.. B_Bi_8x16: the lists of the one or two partitions.
            static constexpr int kParts[22][2] = {
                {0, 0}, {1, 0}, {2, 0}, {3, 0}, {1, 1}, {1, 1}, {2, 2}, {2, 2}, {1, 2}, {1, 2}, {2, 1},
                {2, 1}, {1, 3}, {1, 3}, {2, 3}, {2, 3}, {3, 1}, {3, 1}, {3, 2}, {3, 2}, {3, 3}, {3, 3}};
            const int parts = mb.mbType <= 3 ? 1 : 2;
            for (int list = 0; list < 2; ++list)
                for (int p = 0; p < parts; ++p)
                    if ((kParts[mb.mbType][p] >> list) & 1) {
                        mb.refIdx[list][p] = random() % refs[list];
                        mb.mvd[list].push_back(Mvd(random));
                    }
        }
        Residual(random, mb);
        mbs.Macroblock(mb);
    }
    writer.EndSlice();
}

TEST(H2SingleInterWriterStreams, PartitionsAndALongTermReferenceEqualFfmpeg)
{
    std::mt19937 random(59);
    CH2HostAnnexBWriter writer(Sps(), Pps());
    H2HostSliceHeader idr = Header(7, 0, 0, 1);
    idr.nal_unit_type = 5;
    WriteIntraFrame(writer, random, idr);
    // Frame 1 from frame 0; afterwards frame 0 becomes long-term frame 0.
    H2HostSliceHeader p1 = Header(5, 1, 2, 1);
    p1.adaptive_ref_pic_marking_mode_flag = true;
    p1.markings = {{4, 0, 0, 0, 1}, {3, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
    WritePFrame(writer, random, p1, 1);
    // Frames 2 and 3 from frame 1 (short-term) and frame 0 (long-term).
    for (uint32_t frame = 2; frame < 4; ++frame) {
        H2HostSliceHeader p = Header(5, frame, 2 * frame, 1);
        p.num_ref_idx_active_override_flag = true;
        p.num_ref_idx_l0_active_minus1 = 1;
        if (frame == 3) {
            // The long-term frame first.
            p.ref_pic_list_modification_flag[0] = true;
            p.modifications[0] = {{2, 0, 0}, {3, 0, 0}};
        }
        WritePFrame(writer, random, p, 2);
    }
    ExpectSameAsFfmpeg(writer.Bytes(), 4);
}

TEST(H2SingleInterWriterStreams, SubPartitionsDirectModesAndWeightsOf100EqualFfmpeg)
{
    for (const bool spatial : {true, false}) {
        SCOPED_TRACE(spatial ? "spatial" : "temporal");
        std::mt19937 random(spatial ? 60 : 61);
        H2HostPps pps = Pps();
        pps.weighted_bipred_idc = 1;
        CH2HostAnnexBWriter writer(Sps(), pps);
        H2HostSliceHeader idr = Header(7, 0, 0, 1);
        idr.nal_unit_type = 5;
        WriteIntraFrame(writer, random, idr);
        WritePFrame(writer, random, Header(5, 1, 12, 1), 1);
        H2HostSliceHeader p2 = Header(5, 2, 16, 1);
        p2.num_ref_idx_active_override_flag = true;
        p2.num_ref_idx_l0_active_minus1 = 1;
        WritePFrame(writer, random, p2, 2);
        // Two B frames between frames 0 and 1 (POC 4 and 8), two references a list.
        for (uint32_t poc : {4u, 8u}) {
            H2HostSliceHeader b = Header(6, 3, poc, 0);
            b.direct_spatial_mv_pred_flag = spatial;
            b.num_ref_idx_active_override_flag = true;
            b.num_ref_idx_l0_active_minus1 = 1;
            b.num_ref_idx_l1_active_minus1 = 1;
            b.luma_log2_weight_denom = 7;
            b.chroma_log2_weight_denom = 6;
            for (int list = 0; list < 2; ++list)
                for (int r = 0; r < 2; ++r) {
                    H2HostSliceHeader::Weight w;
                    w.luma_weight_flag = true;
                    w.luma_weight = r == 0 ? 100 : 90 - 30 * list;
                    w.luma_offset = r == 0 ? -3 : 5;
                    w.chroma_weight_flag = true;
                    w.chroma_weight[0] = r == 0 ? 100 : 40;
                    w.chroma_weight[1] = r == 0 ? 100 : 70;
                    w.chroma_offset[0] = 2;
                    w.chroma_offset[1] = -2;
                    b.weights[list].push_back(w);
                }
            WriteBFrame(writer, random, b);
        }
        ExpectSameAsFfmpeg(writer.Bytes(), 5, true);
    }
}

// The kernels of frames and fields read the first weight entry and the
// first co-located record only, whichever field they decode: the other two,
// which MBAFF field macroblocks read, are made unusable around each call.
int32_t WithFirstEntriesOnly(H2KernelKind kind, H2SliceContext* context)
{
    static const std::vector<H2WeightPair> zeros(64 * 64, H2WeightPair{});
    const H2SliceTables* own = context->mSliceTables;
    H2SliceTables tables = *own;
    const H2WeightEntry kept[2] = {context->mWeightEntries[1], context->mWeightEntries[2]};
    for (int k : {1, 2}) {
        tables.mColocated[k] = {};
        context->mWeightEntries[k] = {zeros.data(), 0, 0, 0xFFF, {}};
    }
    context->mSliceTables = &tables;
    const int32_t status = CH2SingleIntraDecoder::RunEntry(kind, context);
    context->mSliceTables = own;
    context->mWeightEntries[1] = kept[0];
    context->mWeightEntries[2] = kept[1];
    return status;
}

// Field pairs: an intra top field with a P bottom field, a pair of P fields
// from up to three fields, then a non-reference pair of B fields in both
// direct modes (field lists alternate parities; co-located fields), decoded
// from the first weight and co-located entries only.
TEST(H2SingleInterWriterStreams, FieldPairsOfPAndBEqualFfmpeg)
{
    for (const bool spatial : {true, false}) {
        SCOPED_TRACE(spatial ? "spatial" : "temporal");
        std::mt19937 random(spatial ? 62 : 63);
        H2HostSps sps = CH2HostIntraSyntax::Sps(kWidth, kHeight / 2, false);
        sps.pic_order_cnt_type = 0;
        sps.max_num_ref_frames = 2;
        CH2HostAnnexBWriter writer(sps, Pps());
        auto fieldHeader = [](uint32_t type, uint32_t frameNum, uint32_t poc, uint32_t ref, bool bottom) {
            H2HostSliceHeader h = Header(type, frameNum, poc, ref);
            h.field_pic_flag = true;
            h.bottom_field_flag = bottom;
            return h;
        };
        H2HostSliceHeader idr = fieldHeader(7, 0, 0, 1, false);
        idr.nal_unit_type = 5;
        WriteIntraFrame(writer, random, idr);
        WritePFrame(writer, random, fieldHeader(5, 0, 1, 1, true), 1);
        for (bool bottom : {false, true}) {
            H2HostSliceHeader p = fieldHeader(5, 1, bottom ? 9 : 8, 1, bottom);
            p.num_ref_idx_active_override_flag = true;
            // The top field sees frame 0's two fields, the bottom one also the top field.
            p.num_ref_idx_l0_active_minus1 = bottom ? 2 : 1;
            WritePFrame(writer, random, p, bottom ? 3 : 2);
        }
        for (bool bottom : {false, true}) {
            H2HostSliceHeader b = fieldHeader(6, 2, bottom ? 5 : 4, 0, bottom);
            b.direct_spatial_mv_pred_flag = spatial;
            b.num_ref_idx_active_override_flag = true;
            // All four fields in list 0, so that every reference of a
            // co-located field has its counterpart there.
            b.num_ref_idx_l0_active_minus1 = 3;
            b.num_ref_idx_l1_active_minus1 = 1;
            WriteBFrame(writer, random, b);
        }
        ExpectSameAsFfmpeg(writer.Bytes(), 3, false, WithFirstEntriesOnly);
    }
}

// Field pairs through the field marking and the field list modifications:
// frame 0 turned long-term field by field (operations 4 and 3 in frame 1's
// top field), a field of frame 1 dropped by operation 1, frame 2 made
// long-term from frame 3's top field, lists reordered by field
// picture numbers (long-term and short-term, subtracting and adding), and a
// non-reference B pair whose list 1 starts with a long-term field.
TEST(H2SingleInterWriterStreams, FieldMarkingAndFieldListModificationsEqualFfmpeg)
{
    for (const bool spatial : {true, false}) {
        SCOPED_TRACE(spatial ? "spatial" : "temporal");
        std::mt19937 random(spatial ? 64 : 65);
        H2HostSps sps = CH2HostIntraSyntax::Sps(kWidth, kHeight / 2, false);
        sps.pic_order_cnt_type = 0;
        sps.max_num_ref_frames = 4;
        CH2HostAnnexBWriter writer(sps, Pps());
        auto fieldHeader = [](uint32_t type, uint32_t frameNum, uint32_t poc, uint32_t ref, bool bottom,
                              uint32_t refs) {
            H2HostSliceHeader h = Header(type, frameNum, poc, ref);
            h.field_pic_flag = true;
            h.bottom_field_flag = bottom;
            h.num_ref_idx_active_override_flag = true;
            h.num_ref_idx_l0_active_minus1 = refs - 1;
            return h;
        };
        auto modify = [](H2HostSliceHeader& h, int list, std::vector<H2HostSliceHeader::Modification> commands) {
            commands.push_back({3, 0, 0});
            h.ref_pic_list_modification_flag[list] = true;
            h.modifications[list] = std::move(commands);
        };
        auto mark = [](H2HostSliceHeader& h, std::vector<H2HostSliceHeader::Marking> operations) {
            operations.push_back({});
            h.adaptive_ref_pic_marking_mode_flag = true;
            h.markings = std::move(operations);
        };
        H2HostSliceHeader idr = fieldHeader(7, 0, 0, 1, false, 1);
        idr.nal_unit_type = 5;
        idr.num_ref_idx_active_override_flag = false;
        idr.num_ref_idx_l0_active_minus1 = 0;
        WriteIntraFrame(writer, random, idr);
        WritePFrame(writer, random, fieldHeader(5, 0, 1, 1, true, 1), 1);

        // Frame 1 top (CurrPicNum 3): frame 0's top field (PicNum 1) and
        // bottom field (PicNum 0) become long-term 0.
        H2HostSliceHeader p = fieldHeader(5, 1, 8, 1, false, 2);
        mark(p, {{4, 0, 0, 0, 1}, {3, 1, 0, 0, 0}, {3, 2, 0, 0, 0}});
        WritePFrame(writer, random, p, 2);
        // Frame 1 bottom: long-term bottom field (LongTermPicNum 1) first, then
        // the top field of its own frame (PicNum 2).
        p = fieldHeader(5, 1, 9, 1, true, 3);
        modify(p, 0, {{2, 0, 1}, {0, 0, 0}});
        WritePFrame(writer, random, p, 3);

        // Frame 2 top (CurrPicNum 5): the other parity's long-term field
        // (LongTermPicNum 0) first; frame 1's bottom field (PicNum 2) leaves.
        p = fieldHeader(5, 2, 16, 1, false, 4);
        modify(p, 0, {{2, 0, 0}});
        mark(p, {{1, 2, 0, 0, 0}});
        WritePFrame(writer, random, p, 4);
        // Frame 2 bottom: frame 1's top field (PicNum 2) by adding 29 past
        // MaxPicNum 32 (5 + 29 - 32), then its own top field (PicNum 4).
        p = fieldHeader(5, 2, 17, 1, true, 4);
        modify(p, 0, {{1, 28, 0}, {1, 1, 0}});
        WritePFrame(writer, random, p, 4);

        // Frame 3 top (CurrPicNum 7): frame 2's fields (PicNum 5 and 4)
        // become long-term 1. (Operation 6 in both fields of a pair, which the
        // marking tests cover, is not used: ffmpeg drops the first field's
        // long-term mark when the second field repeats the operation.)
        p = fieldHeader(5, 3, 24, 1, false, 5);
        mark(p, {{4, 0, 0, 0, 2}, {3, 1, 0, 1, 0}, {3, 2, 0, 1, 0}});
        WritePFrame(writer, random, p, 5);
        WritePFrame(writer, random, fieldHeader(5, 3, 25, 1, true, 6), 6);

        // A non-reference B pair between frames 2 and 3, list 1 from frame
        // 2's long-term bottom field (LongTermPicNum 2 from the top field, 3
        // from the bottom one), all of whose references are in list 0.
        for (bool bottom : {false, true}) {
            H2HostSliceHeader b = fieldHeader(6, 4, bottom ? 21 : 20, 0, bottom, 7);
            b.direct_spatial_mv_pred_flag = spatial;
            b.num_ref_idx_l1_active_minus1 = 1;
            modify(b, 1, {{2, 0, bottom ? 3u : 2u}});
            WriteBFrame(writer, random, b);
        }
        ExpectSameAsFfmpeg(writer.Bytes(), 5);
    }
}

// P field pairs with two reference frames: each first field pushes the oldest
// pair out of the window and its second field joins it; a non-reference pair
// in between; operation 5 in a top field, whose bottom field follows as
// frame_num 0 and refers to it alone, and a pair after the reset.
TEST(H2SingleInterWriterStreams, FieldSlidingWindowAndResetEqualFfmpeg)
{
    std::mt19937 random(66);
    H2HostSps sps = CH2HostIntraSyntax::Sps(kWidth, kHeight / 2, false);
    sps.pic_order_cnt_type = 0;
    sps.max_num_ref_frames = 2;
    CH2HostAnnexBWriter writer(sps, Pps());
    auto fieldHeader = [](uint32_t frameNum, uint32_t poc, uint32_t ref, bool bottom, uint32_t refs) {
        H2HostSliceHeader h = Header(5, frameNum, poc, ref);
        h.field_pic_flag = true;
        h.bottom_field_flag = bottom;
        h.num_ref_idx_active_override_flag = true;
        h.num_ref_idx_l0_active_minus1 = refs - 1;
        return h;
    };
    H2HostSliceHeader idr = Header(7, 0, 0, 1);
    idr.nal_unit_type = 5;
    idr.field_pic_flag = true;
    WriteIntraFrame(writer, random, idr);
    WritePFrame(writer, random, fieldHeader(0, 1, 1, true, 1), 1);
    // Pair 1 from pair 0; pair 2's top field from both, its bottom field
    // from its top field and pair 1 (pair 0 has left).
    WritePFrame(writer, random, fieldHeader(1, 4, 1, false, 2), 2);
    WritePFrame(writer, random, fieldHeader(1, 5, 1, true, 3), 3);
    WritePFrame(writer, random, fieldHeader(2, 8, 1, false, 4), 4);
    WritePFrame(writer, random, fieldHeader(2, 9, 1, true, 3), 3);
    // A non-reference pair: its bottom field does not see its top field.
    WritePFrame(writer, random, fieldHeader(3, 10, 0, false, 4), 4);
    WritePFrame(writer, random, fieldHeader(3, 11, 0, true, 4), 4);
    // The reset, then pairs counted from it.
    H2HostSliceHeader reset = fieldHeader(3, 12, 1, false, 4);
    reset.adaptive_ref_pic_marking_mode_flag = true;
    reset.markings = {{5, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
    WritePFrame(writer, random, reset, 4);
    WritePFrame(writer, random, fieldHeader(0, 1, 1, true, 1), 1);
    WritePFrame(writer, random, fieldHeader(1, 4, 1, false, 2), 2);
    WritePFrame(writer, random, fieldHeader(1, 5, 1, true, 3), 3);
    ExpectSameAsFfmpeg(writer.Bytes(), 6);
}

// A bottom field whose list modification or marking operation names a field
// that is no reference: the decoder refuses the stream and says why.
TEST(H2SingleInterWriterStreams, FieldCommandsNamingNoReferenceAreRefused)
{
    H2HostSps sps = CH2HostIntraSyntax::Sps(kWidth, kHeight / 2, false);
    sps.pic_order_cnt_type = 0;
    sps.max_num_ref_frames = 2;
    for (const bool marking : {false, true}) {
        SCOPED_TRACE(marking ? "marking" : "modification");
        std::mt19937 random(67);
        CH2HostAnnexBWriter writer(sps, Pps());
        H2HostSliceHeader idr = Header(7, 0, 0, 1);
        idr.nal_unit_type = 5;
        idr.field_pic_flag = true;
        WriteIntraFrame(writer, random, idr);
        H2HostSliceHeader p = Header(5, 0, 1, 1);
        p.field_pic_flag = true;
        p.bottom_field_flag = true;
        // CurrPicNum 1: PicNum 0 is the top field, -1 is nothing.
        if (marking) {
            p.adaptive_ref_pic_marking_mode_flag = true;
            p.markings = {{1, 1, 0, 0, 0}, {0, 0, 0, 0, 0}};
        } else {
            p.ref_pic_list_modification_flag[0] = true;
            p.modifications[0] = {{0, 1, 0}, {3, 0, 0}};
        }
        WritePFrame(writer, random, p, 1);
        CH2SingleDecoder decoder;
        std::string error;
        EXPECT_FALSE(decoder.Decode(CH2HostStream::Parse(writer.Bytes()), error));
        const char* expected =
            marking ? "a marking operation names no picture" : "a list modification names no reference field";
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
}

// A P picture under a sequence parameter set of another size than its
// reference's, with no IDR picture between: the decoder refuses it rather
// than predict from a picture of another size.
TEST(H2SingleInterWriterStreams, ANewSizeWithoutAnIdrPictureIsRefused)
{
    for (const int heightInMbs : {kHeight / 2, 2 * kHeight}) {
        SCOPED_TRACE(heightInMbs);
        std::mt19937 random(73);
        CH2HostAnnexBWriter writer(Sps(), Pps());
        H2HostSliceHeader idr = Header(7, 0, 0, 1);
        idr.nal_unit_type = 5;
        WriteIntraFrame(writer, random, idr);
        H2HostSps resized = Sps();
        resized.pic_height_in_map_units_minus1 = uint32_t(heightInMbs - 1);
        writer.AppendNal(CH2HostSyntaxWriter::SpsNal(resized));
        WritePFrame(writer, random, Header(5, 1, 2, 1), 1);
        CH2SingleDecoder decoder;
        std::string error;
        EXPECT_FALSE(decoder.Decode(CH2HostStream::Parse(writer.Bytes()), error));
        EXPECT_EQ(error, "slice 1: a picture of another size than the one before it, without an IDR picture");
    }
}

}  // namespace
