// Writer-made MPEG-1 intra pictures whose coefficients need the escape in
// its short and long forms, with large levels, long runs up to position 63
// and quantiser changes, decoded by the I-slice kernel within 2 of ffmpeg
// (macroblock_quant resending the smallest quantiser).
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2TestStream.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegFixtureDecodes.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(QVMpeg1SyntheticStreams, EscapedLevelsDecodeWithinTwoOfFfmpeg)
{
    if (!CMpegFixtureDecodes::Available(CMpegFixtureDecodes::Decoder::Ffmpeg))
        GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
    MpegSyntheticSequence sequence;
    sequence.mpeg1 = true;
    sequence.width = 128;
    sequence.height = 48;
    CMpeg2TestStream stream(sequence, MpegSyntheticPicture{});
    std::mt19937 random(71);
    // Reconstructed values stay inside +-2047 (quantiser_scale 2, weights up to 83), where
    // ffmpeg's MPEG-1 path, which does not saturate, and the standard agree.
    const int levels[] = {1, -1, 5, 40, -41, 127, -127, 128, -128, 150, -190};
    for (int row = 1; row <= 3; ++row) {
        stream.Slice(row, 1);
        for (int m = 0; m < 8; ++m) {
            MpegSyntheticMacroblock mb = stream.Intra(1, int(random() % 21) - 10);
            if (m % 3 == 1) {
                mb.type = kMpegMbIntra | kMpegMbQuant;
                mb.quantiserScaleCode = 1;
            }
            for (size_t b = 0; b < mb.blocks.size(); ++b) {
                // A few coefficients a block: more at these levels would leave the 16-bit range of
                // the inverse DCT, where the two decoders part.
                int position = 0;
                while (position < 63 && mb.blocks[b].coefficients.size() < 2) {
                    const int run = int(random() % 30);
                    if (position + run + 1 > 63)
                        break;
                    position += run + 1;
                    mb.blocks[b].coefficients.push_back({run, levels[random() % std::size(levels)]});
                }
                if (b == 0 && m == 7)
                    mb.blocks[b].coefficients = {{62, 3}};  // the last position
            }
            stream.Macroblock(mb);
        }
    }
    const std::vector<uint8_t> bytes = stream.Bytes();
    std::string error;
    const auto reference = CMpegFixtureDecodes::FfmpegRawVideo(bytes, &error);
    ASSERT_TRUE(reference) << error;
    CQVMpeg1SliceKernelAdapter kernel(VU_QVMpeg1_DecodeISliceEntry);
    CMpegVideoHost host(kernel);
    host.Decode(bytes);
    EXPECT_EQ(kernel.MalformedResults(), 0);
    ASSERT_EQ(kernel.Records().size(), 3u);
    for (const QVMpeg1SliceRecord& r : kernel.Records())
        EXPECT_EQ(r.result, QVMPEG1_RESULT_START_CODE | uint32_t(8 * r.sliceRow));
    std::vector<uint8_t> ours;
    for (const MpegDecodedFrame& f : host.Frames())
        for (int c = 0; c < 3; ++c)
            ours.insert(ours.end(), f.planes[c].begin(), f.planes[c].end());
    ASSERT_EQ(ours.size(), reference->size());
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        worst = std::max(worst, std::abs(int(ours[i]) - int((*reference)[i])));
    EXPECT_LE(worst, 2);
}

}  // namespace
