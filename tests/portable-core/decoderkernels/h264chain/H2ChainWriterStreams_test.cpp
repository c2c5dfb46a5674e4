// Streams no encoder writes, from the syntax writer, with deblocking on and
// filter offsets: I_PCM macroblocks (QP 0 for the filter) beside Intra_16x16
// and inter macroblocks of a high QP, in I and P slices; P slices whose list-0
// entry 0 carries the explicit weight 100; frames and field pairs. Through the
// front end, the back end and the deblocking filter, and through the
// single-pass kernels with the back end's interpolation and the same filter,
// every picture equals ffmpeg's; so do the front end's records through the
// host's record reconstructor. A field picture's weights are its own
// structure's, not the frame's.
#include "tests/support/CTestFfmpegDecode.h"
#include "tests/support/decoderkernels/h264front/CH2FrontBackDecoder.h"
#include "tests/support/decoderkernels/h264front/CH2SingleLowpassDecoder.h"
#include "tests/support/decoderkernels/h264host/CH2HostAnnexBWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidthInMbs = 5;
constexpr int kHeightInMbs = 3;  // of a frame, or of each field

std::vector<uint8_t> FfmpegFrames(const std::vector<uint8_t>& stream)
{
    return CTestFfmpegDecode::H264ToYuv420(stream, "h264-chain-writer");
}

std::vector<uint8_t> Joined(const std::vector<std::vector<uint8_t>>& frames)
{
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& frame : frames)
        out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

H2HostMacroblock Pcm(std::mt19937& random, bool inP)
{
    H2HostMacroblock mb;
    mb.mbType = inP ? 30 : 25;
    // Close to the predictions around it, so that the filter changes the edges.
    for (uint8_t& sample : mb.pcm)
        sample = uint8_t(122 + random() % 13);
    return mb;
}

// An I picture of I_PCM and Intra_16x16 DC macroblocks, then P pictures over
// two references with 16x16, 16x8, 8x16 and 8x8 partitions, skipped, I_PCM
// and Intra_16x16 macroblocks, some residual; QP 36 and filter offsets 3 and
// 2. weighted: list-0 entry 0 of every P slice has luma weight 100 at
// denominator 6. fields: every picture a field pair.
std::vector<uint8_t> WriterStream(bool fields, bool weighted)
{
    H2HostSps sps;
    sps.profile_idc = 77;
    sps.level_idc = 40;
    sps.pic_order_cnt_type = 2;
    sps.max_num_ref_frames = 2;
    sps.pic_width_in_mbs_minus1 = kWidthInMbs - 1;
    sps.pic_height_in_map_units_minus1 = kHeightInMbs - 1;
    sps.frame_mbs_only_flag = !fields;
    sps.direct_8x8_inference_flag = true;
    H2HostPps pps;
    pps.deblocking_filter_control_present_flag = true;
    pps.pic_init_qp_minus26 = 10;
    pps.weighted_pred_flag = weighted;
    CH2HostAnnexBWriter writer(sps, pps);
    std::mt19937 random(fields ? 671 : 670);
    const int count = kWidthInMbs * kHeightInMbs;
    auto header = [&](uint32_t type, uint32_t frameNum, bool idr, int parity) {
        H2HostSliceHeader h;
        h.nal_ref_idc = 1;
        h.nal_unit_type = idr ? 5 : 1;
        h.slice_type = type;
        h.frame_num = frameNum;
        h.field_pic_flag = fields;
        h.bottom_field_flag = parity == 1;
        h.disable_deblocking_filter_idc = 0;
        h.slice_alpha_c0_offset_div2 = 3;
        h.slice_beta_offset_div2 = 2;
        return h;
    };
    // Two I frames, or one I field pair: the first P picture has two references.
    for (int k = 0; k < 2; ++k) {
        const int parity = fields ? k : 0;
        writer.StartPicture(fields);
        CH2HostCavlcMbWriter& mbs = writer.StartSlice(header(7, fields ? 0 : uint32_t(k), k == 0, parity));
        for (int i = 0; i < count; ++i) {
            if (i % 3 != 1) {
                mbs.Macroblock(Pcm(random, false));
                continue;
            }
            H2HostMacroblock dc;
            dc.mbType = 3;  // Intra_16x16 DC, no coded blocks
            dc.lumaDc[0] = int16_t(int(random() % 21) - 10);
            mbs.Macroblock(dc);
        }
        writer.EndSlice();
    }
    for (uint32_t picture = fields ? 1 : 2; picture < 5; ++picture)
        for (int parity = 0; parity < (fields ? 2 : 1); ++parity) {
            writer.StartPicture(fields);
            H2HostSliceHeader p = header(5, picture, false, parity);
            p.num_ref_idx_active_override_flag = true;
            p.num_ref_idx_l0_active_minus1 = 1;
            if (weighted) {
                p.has_pred_weight_table = true;
                p.luma_log2_weight_denom = 6;
                p.chroma_log2_weight_denom = 0;
                p.weights[0].resize(2);
                p.weights[0][0].luma_weight_flag = true;
                p.weights[0][0].luma_weight = 100;
                p.weights[0][0].luma_offset = -40;
                p.weights[0][1].luma_weight = 64;
                for (H2HostSliceHeader::Weight& w : p.weights[0])
                    w.chroma_weight[0] = w.chroma_weight[1] = 1;
            }
            CH2HostCavlcMbWriter& mbs = writer.StartSlice(p);
            for (int i = 0; i < count; ++i) {
                const int shape = int((i + picture + parity) % 7);
                H2HostMacroblock mb;
                if (shape == 6) {
                    mbs.Skip();
                    continue;
                }
                if (shape == 5) {
                    if (i % 2 == 0)
                        mb.mbType = 8;  // Intra_16x16 DC
                    mbs.Macroblock(i % 2 ? Pcm(random, true) : mb);
                    continue;
                }
                auto mvds = [&](int parts, int range) {
                    for (int k = 0; k < parts; ++k)
                        mb.mvd[0].push_back(
                            {int32_t(random() % (2 * range + 1)) - range, int32_t(random() % (2 * range + 1)) - range});
                };
                if (shape == 0) {
                    mb.mbType = 0;
                    mb.refIdx[0][0] = uint32_t(random() % 2);
                    mvds(1, 12);
                } else if (shape == 1 || shape == 2) {
                    mb.mbType = uint32_t(shape);  // 16x8, 8x16
                    mb.refIdx[0][0] = 1;
                    mb.refIdx[0][1] = 0;
                    mvds(2, 20);
                } else {
                    mb.mbType = 3;
                    for (int q = 0; q < 4; ++q) {
                        mb.subMbType[q] = 0;
                        mb.refIdx[0][q] = uint32_t(random() % 2);
                    }
                    mvds(4, 8);
                }
                if (i % 3 == 0) {
                    mb.codedBlockPattern = 0x13;
                    mb.luma[0][0] = int16_t(int(random() % 9) - 4);
                    mb.luma[5][1] = 2;
                    mb.chromaDc[1][0] = 3;
                }
                mbs.Macroblock(mb);
            }
            writer.EndSlice();
        }
    return writer.Bytes();
}

struct WriterCase {
    bool fields;
    bool weighted;
};

class H2ChainWriterStream : public testing::TestWithParam<WriterCase> {};

TEST_P(H2ChainWriterStream, BothChainsEqualFfmpegsDeblockedPictures)
{
    const std::vector<uint8_t> bytes = WriterStream(GetParam().fields, GetParam().weighted);
    const std::vector<uint8_t> expected = FfmpegFrames(bytes);
    ASSERT_FALSE(expected.empty());
    const CH2HostStream stream = CH2HostStream::Parse(bytes);

    CH2FrontBackDecoder::Options options;
    options.deblock = true;
    options.checkMargins = true;
    CH2FrontBackDecoder front(options);
    std::string error;
    ASSERT_TRUE(front.Decode(stream, error)) << error;
    EXPECT_EQ(front.FilteredPictures(), 10 / (GetParam().fields ? 1 : 2));
    EXPECT_TRUE(Joined(front.Frames()) == expected) << "front and back end";

    // The host's record reconstructor in place of the back end.
    CH2FrontBackDecoder::Options records = options;
    records.reconstructor = true;
    CH2FrontBackDecoder reconstructor(records);
    ASSERT_TRUE(reconstructor.Decode(stream, error)) << error;
    EXPECT_TRUE(Joined(reconstructor.Frames()) == expected) << "front end and reconstructor";

    CH2SingleLowpassDecoder single;
    ASSERT_TRUE(single.Decode(stream, error)) << error;
    EXPECT_TRUE(Joined(single.Frames()) == expected) << "single-pass kernels";

    // Without the filter the pictures differ: the filter changed some edge.
    CH2FrontBackDecoder::Options plain;
    CH2FrontBackDecoder unfiltered(plain);
    ASSERT_TRUE(unfiltered.Decode(stream, error)) << error;
    EXPECT_FALSE(Joined(unfiltered.Frames()) == expected);
}

INSTANTIATE_TEST_SUITE_P(Streams, H2ChainWriterStream,
                         testing::Values(WriterCase{false, false}, WriterCase{true, false}, WriterCase{false, true},
                                         WriterCase{true, true}),
                         [](const testing::TestParamInfo<WriterCase>& info) {
                             return std::string(info.param.fields ? "Fields" : "Frames") +
                                    (info.param.weighted ? "Weight100" : "");
                         });

}  // namespace
