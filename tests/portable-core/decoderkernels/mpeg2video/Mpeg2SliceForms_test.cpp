// The scalar and SSE4.1 forms of every kernel group give the same pictures,
// windows and results on the committed P/B fixtures, with thresholds that
// make the filtered packed window choose per macroblock.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kFixtures = PONTARO_DECODERKERNEL_FIXTURES;

// What one decode leaves behind for comparison: the frames, the windows of each of the three
// planes and one result word per slice.
struct FormRun {
    std::vector<MpegDecodedFrame> frames;
    std::vector<std::vector<uint8_t>> windows[3];
    std::vector<uint32_t> results;
};

// Builds a new kernel and host for each call, so nothing carries over between runs and the CPU
// flags in force during the call apply to the whole decode.
FormRun Decode(const std::vector<uint8_t>& stream, int group, bool lumaMap)
{
    CMpeg2SliceKernelAdapter kernel(group, lumaMap);
    kernel.SetWindowCrop(8, 16);
    kernel.SetAdjust([](Mpeg2SliceParams&, Mpeg2PictureContext& context) {
        context.activityThreshold = 400;
        context.detailRatio = 0.3f;
    });
    CMpegVideoHost host(kernel);
    host.Decode(stream);
    kernel.FinishPicture();
    FormRun run{host.Frames(), {}, {}};
    for (int p = 0; p < 3; ++p)
        run.windows[p] = kernel.WindowsByPicture(p);
    for (const Mpeg2SliceRecord& r : kernel.Records())
        run.results.push_back(r.result);
    return run;
}

TEST(Mpeg2SliceForms, EveryGroupGivesTheSameBytesInBothForms)
{
    // Without SSE4.1 both runs would take the scalar form, and comparing them would prove nothing.
    if ((NoxCpuInfo.featureFlags & NoxCpuSSE41) == 0)
        GTEST_SKIP() << "the processor has no SSE4.1";
    for (const char* name : {"mpeg2-352x288-ipb.m2v", "mpeg2-720x576-422-ipb.m2v"}) {
        std::ifstream in(kFixtures + "/" + name, std::ios::binary);
        const std::vector<uint8_t> stream{std::istreambuf_iterator<char>(in), {}};
        for (int group = 1; group <= 7; ++group) {
            for (const bool lumaMap : {false, true}) {
                // Group 1 runs only with lumaMap set, which leaves 13 combinations for each
                // fixture.
                if (group == 1 && !lumaMap)
                    continue;
                const FormRun simd = Decode(stream, group, lumaMap);
                FormRun scalar;
                {
                    // Clears the SSE4.1 bit alone. The inner braces end the override before the
                    // next pass, whose first run needs the flag back.
                    CNoxCpuFeatureOverride plain(NoxCpuInfo.featureFlags & ~NoxCpuSSE41);
                    scalar = Decode(stream, group, lumaMap);
                }
                // Has to be fatal, because the loop below indexes the scalar frames by the SIMD
                // count.
                ASSERT_EQ(simd.frames.size(), scalar.frames.size());
                for (size_t i = 0; i < simd.frames.size(); ++i)
                    for (int c = 0; c < 3; ++c)
                        EXPECT_TRUE(simd.frames[i].planes[c] == scalar.frames[i].planes[c])
                            << name << " group " << group << " frame " << i;
                for (int p = 0; p < 3; ++p)
                    EXPECT_TRUE(simd.windows[p] == scalar.windows[p]) << name << " group " << group << " plane " << p;
                EXPECT_EQ(simd.results, scalar.results) << name << " group " << group;
            }
        }
    }
}

}  // namespace
