// Intra streams that no encoder makes, from the syntax writers: I_PCM next to
// Intra_16x16 and I_NxN macroblocks with random residuals, in frames (with
// and without the 8x8 transform, several slices) and in field pairs (field
// views and field scans); CABAC ones with I_PCM and Intra_16x16 macroblocks.
// The kernels' pictures equal ffmpeg's.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "tests/support/CTestFfmpegDecode.h"
#include "tests/support/decoderkernels/h264host/CH2HostAnnexBWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostIntraSyntax.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacIntraWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostSyntaxWriter.h"
#include "tests/support/decoderkernels/h264single/CH2SingleIntraDecoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

void ExpectSameAsFfmpeg(const std::vector<uint8_t>& stream)
{
    std::string errors;
    const std::vector<uint8_t> expected = CTestFfmpegDecode::H264ToYuv420(stream, "h264-single-writer", errors);
    EXPECT_EQ(errors, "");
    for (int form = 0; form < 3; ++form) {
        // The scalar form, then the vector form with and without shuffles.
        const bool scalar = form == 0, shuffles = form == 2;
        SCOPED_TRACE(form);
        CNoxCpuFeatureOverride cpu(scalar ? (NoxGetCpuFeatureFlags() & ~NoxCpuSSE41) : NoxGetCpuFeatureFlags());
        CH2SingleIntraDecoder::Options options;
        options.byteShuffles = shuffles;
        CH2SingleIntraDecoder decoder(options);
        std::string error;
        ASSERT_TRUE(decoder.Decode(CH2HostStream::Parse(stream), error)) << error;
        std::vector<uint8_t> ours;
        for (const auto& frame : decoder.Frames())
            ours.insert(ours.end(), frame.begin(), frame.end());
        ASSERT_EQ(ours.size(), expected.size());
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_EQ(int(ours[i]), int(expected[i])) << "byte " << i;
    }
}

TEST(H2SingleWriterStreams, PcmAndRandomIntraFramesEqualFfmpeg)
{
    for (bool transform8x8 : {false, true}) {
        SCOPED_TRACE(transform8x8);
        std::mt19937 random(transform8x8 ? 81 : 80);
        const int w = 5, h = 4;
        H2HostPps pps;
        pps.deblocking_filter_control_present_flag = true;
        pps.has_extension = transform8x8;
        pps.transform_8x8_mode_flag = transform8x8;
        CH2HostAnnexBWriter writer(CH2HostIntraSyntax::Sps(w, h, true), pps);
        for (uint32_t frame = 0; frame < 3; ++frame) {
            writer.StartPicture(false);
            // Two slices, the second starting mid-row.
            for (uint32_t first : {0u, 7u}) {
                CH2HostCavlcMbWriter& mbs =
                    writer.StartSlice(CH2HostIntraSyntax::IntraHeader(frame, first, frame == 0));
                for (uint32_t a = first; a < (first == 0 ? 7u : uint32_t(w * h)); ++a)
                    mbs.Macroblock(CH2HostIntraSyntax::RandomMacroblock(random, transform8x8, 4));
                writer.EndSlice();
            }
        }
        ExpectSameAsFfmpeg(writer.Bytes());
    }
}

TEST(H2SingleWriterStreams, IntraFieldPairsEqualFfmpeg)
{
    std::mt19937 random(82);
    const int w = 3, fieldHeight = 2;
    H2HostPps pps;
    pps.deblocking_filter_control_present_flag = true;
    CH2HostAnnexBWriter writer(CH2HostIntraSyntax::Sps(w, fieldHeight, false), pps);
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
                mbs.Macroblock(CH2HostIntraSyntax::RandomMacroblock(random, false, 4));
            writer.EndSlice();
        }
    ExpectSameAsFfmpeg(writer.Bytes());
}

// A CABAC macroblock the writer codes: I_PCM, or Intra_16x16 with DC levels
// (luma, and chroma DC in half of them) and prediction modes that use only
// the neighbours that exist in the slice.
H2HostMacroblock RandomCabacMacroblock(std::mt19937& random, bool left, bool top)
{
    H2HostMacroblock mb;
    if (random() % 3 == 0) {
        mb.mbType = 25;
        for (uint8_t& s : mb.pcm)
            s = uint8_t(random());
        return mb;
    }
    std::vector<uint32_t> lumaModes = {2}, chromaModes = {0};
    if (top) {
        lumaModes.push_back(0);
        chromaModes.push_back(2);
    }
    if (left) {
        lumaModes.push_back(1);
        chromaModes.push_back(1);
    }
    const uint32_t chroma = random() % 2;
    mb.mbType = 1 + lumaModes[random() % lumaModes.size()] + 4 * chroma;
    mb.intraChromaPredMode = chromaModes[random() % chromaModes.size()];
    mb.mbQpDelta = int32_t(random() % 9) - 4;
    auto level = [&]() {
        // Mostly small, now and then beyond the 14-bin prefix (kept small
        // enough for the transforms' 16-bit range, as conforming streams are).
        const int magnitude = random() % 8 == 0 ? 15 + int(random() % 10) : 1 + int(random() % 3);
        return int16_t(random() % 2 ? magnitude : -magnitude);
    };
    for (int n = int(random() % 5); n > 0; --n)
        mb.lumaDc[random() % 16] = level();
    for (int c = 0; c < 2; ++c)
        for (int n = int(random() % 3); n > 0; --n)
            mb.chromaDc[c][random() % 4] = level();
    return mb;
}

// One CABAC I slice of macroblocks first..end - 1 through the annex B writer.
void WriteCabacSlice(CH2HostAnnexBWriter& annexB, CH2HostCabacIntraWriter& mbs, const H2HostSliceHeader& header,
                     int width, uint32_t end, std::mt19937& random)
{
    CKernelBitWriter bits;
    CH2HostSyntaxWriter syntax(bits);
    syntax.NalHeader(header.nal_ref_idc, header.nal_unit_type);
    syntax.SliceHeader(header, annexB.Sps(), annexB.Pps());
    const uint32_t first = header.first_mb_in_slice;
    mbs.StartSlice(bits.Bytes(), first, 26 + annexB.Pps().pic_init_qp_minus26 + header.slice_qp_delta,
                   header.field_pic_flag);
    for (uint32_t a = first; a < end; ++a) {
        const bool left = a % uint32_t(width) != 0 && a > first;
        const bool top = a >= first + uint32_t(width);
        mbs.Macroblock(RandomCabacMacroblock(random, left, top), a + 1 == end);
    }
    annexB.AppendNal(mbs.Finish());
}

TEST(H2SingleWriterStreams, CabacPcmAndIntra16x16FramesEqualFfmpeg)
{
    std::mt19937 random(83);
    const int w = 5, h = 4;
    H2HostPps pps;
    pps.entropy_coding_mode_flag = true;
    pps.deblocking_filter_control_present_flag = true;
    CH2HostAnnexBWriter writer(CH2HostIntraSyntax::Sps(w, h, true), pps);
    for (uint32_t frame = 0; frame < 3; ++frame) {
        CH2HostCabacIntraWriter mbs(w, h);
        // Two slices, the second starting mid-row.
        WriteCabacSlice(writer, mbs, CH2HostIntraSyntax::IntraHeader(frame, 0, frame == 0), w, 7, random);
        WriteCabacSlice(writer, mbs, CH2HostIntraSyntax::IntraHeader(frame, 7, frame == 0), w, uint32_t(w * h), random);
    }
    ExpectSameAsFfmpeg(writer.Bytes());
}

TEST(H2SingleWriterStreams, CabacIntraFieldPairsEqualFfmpeg)
{
    std::mt19937 random(84);
    const int w = 3, fieldHeight = 2;
    H2HostPps pps;
    pps.entropy_coding_mode_flag = true;
    pps.deblocking_filter_control_present_flag = true;
    CH2HostAnnexBWriter writer(CH2HostIntraSyntax::Sps(w, fieldHeight, false), pps);
    for (uint32_t frame = 0; frame < 2; ++frame)
        for (bool bottom : {false, true}) {
            H2HostSliceHeader header = CH2HostIntraSyntax::IntraHeader(frame, 0, frame == 0 && !bottom);
            header.field_pic_flag = true;
            header.bottom_field_flag = bottom;
            if (frame == 0 && bottom)
                header.nal_unit_type = 1;
            CH2HostCabacIntraWriter mbs(w, fieldHeight);
            WriteCabacSlice(writer, mbs, header, w, uint32_t(w * fieldHeight), random);
        }
    ExpectSameAsFfmpeg(writer.Bytes());
}

}  // namespace
