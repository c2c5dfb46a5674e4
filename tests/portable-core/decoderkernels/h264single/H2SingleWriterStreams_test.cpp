// Intra streams that no encoder makes, from the syntax writers: I_PCM next to
// Intra_16x16 and I_NxN macroblocks with random residuals, in frames (with
// and without the 8x8 transform, several slices) and in field pairs (field
// views and field scans); CABAC ones with I_PCM and Intra_16x16 macroblocks.
// The kernels' pictures equal ffmpeg's.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "tests/support/CTestFfmpegDecode.h"
#include "tests/support/decoderkernels/TestExpectFramesEqual.h"
#include "tests/support/decoderkernels/h264host/CH2HostAnnexBWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostIntraSyntax.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacIntraStreams.h"
#include "tests/support/decoderkernels/h264single/CH2SingleIntraDecoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Decodes the stream once with ffmpeg and three times with the kernels, and compares each pass
// with the same expected bytes. The check on ffmpeg's errors does not stop the function, so the
// three passes still run and report after it.
void ExpectSameAsFfmpeg(const std::vector<uint8_t>& stream)
{
    std::string errors;
    const std::vector<uint8_t> expected = CTestFfmpegDecode::H264ToYuv420(stream, "h264-single-writer", errors);
    EXPECT_EQ(errors, "");
    // Form 0 masks SSE4.1 out; forms 1 and 2 run with the same processor flags and differ only in
    // byteShuffles. SCOPED_TRACE puts the form's number into a failure message.
    for (int form = 0; form < 3; ++form) {
        // The scalar form, then the vector form with and without shuffles.
        const bool scalar = form == 0, shuffles = form == 2;
        SCOPED_TRACE(form);
        // Declared before the decoder, so the override is in place while the decoder is built and
        // while it decodes, and it ends with the pass.
        CNoxCpuFeatureOverride cpu(scalar ? (NoxGetCpuFeatureFlags() & ~NoxCpuSSE41) : NoxGetCpuFeatureFlags());
        CH2SingleIntraDecoder::Options options;
        options.byteShuffles = shuffles;
        CH2SingleIntraDecoder decoder(options);
        std::string error;
        ASSERT_TRUE(decoder.Decode(CH2HostStream::Parse(stream), error)) << error;
        // A fatal assertion in a helper leaves only that helper; the wrapper also ends this
        // function, so a first mismatch is not repeated by the later forms.
        ASSERT_NO_FATAL_FAILURE(TestExpectFramesEqual(decoder.Frames(), expected));
    }
}

TEST(H2SingleWriterStreams, PcmAndRandomIntraFramesEqualFfmpeg)
{
    for (bool transform8x8 : {false, true}) {
        SCOPED_TRACE(transform8x8);
        // Fixed seeds give the same macroblocks on each run, so a failure can be reproduced; the
        // two transform settings use different ones.
        std::mt19937 random(transform8x8 ? 81 : 80);
        const int w = 5, h = 4;
        H2HostPps pps;
        pps.deblocking_filter_control_present_flag = true;
        // transform_8x8_mode_flag belongs to the optional tail of the picture parameter set, so
        // the tail has to be present whenever the flag is set.
        pps.has_extension = transform8x8;
        pps.transform_8x8_mode_flag = transform8x8;
        CH2HostAnnexBWriter writer(CH2HostIntraSyntax::Sps(w, h, true), pps);
        for (uint32_t frame = 0; frame < 3; ++frame) {
            writer.StartPicture(false);
            // Two slices, the second starting mid-row.
            for (uint32_t first : {0u, 7u}) {
                CH2HostCavlcMbWriter& mbs =
                    writer.StartSlice(CH2HostIntraSyntax::IntraHeader(frame, first, frame == 0));
                // The first slice holds addresses 0 to 6, the second 7 to 19. In rows of five,
                // address 7 is row 1, column 2: its left neighbour 6 and upper neighbour 2 belong
                // to the other slice, so they are unavailable for its intra prediction.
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
    // The height counts macroblock rows of one field, so each field picture has 3 * 2 = 6
    // macroblocks.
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
            // Only the first field of an IDR picture may use the IDR unit type; its second field
            // is coded as an ordinary slice, type 1.
            if (frame == 0 && bottom)
                header.nal_unit_type = 1;
            CH2HostCavlcMbWriter& mbs = writer.StartSlice(header);
            for (int a = 0; a < w * fieldHeight; ++a)
                mbs.Macroblock(CH2HostIntraSyntax::RandomMacroblock(random, false, 4));
            writer.EndSlice();
        }
    ExpectSameAsFfmpeg(writer.Bytes());
}

TEST(H2SingleWriterStreams, CabacPcmAndIntra16x16FramesEqualFfmpeg)
{
    std::mt19937 random(83);
    // The size is that of the CAVLC frame test, 5 by 4 macroblocks.
    ExpectSameAsFfmpeg(CH2HostCabacIntraStreams::Frames(random, 5, 4));
}

TEST(H2SingleWriterStreams, CabacIntraFieldPairsEqualFfmpeg)
{
    std::mt19937 random(84);
    ExpectSameAsFfmpeg(CH2HostCabacIntraStreams::FieldPairs(random, 3, 2));
}

}  // namespace
