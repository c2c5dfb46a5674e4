// The road on test signals over real units only: the engine manager starts
// the preview of the A/V test generator into a host layer, with the real
// preview sink and renderers, mixers and NDI sink, and then the NDI output
// with one receiver of the stand-in NDI runtime.

#include "engine/buffers/KTAVGPUInterface.h"
#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVPipelineInterface.h"
#include "engine/manager/testing/KTAVManagerTesting.h"
#include "engine/registration/KTAVEngineUnitRegistration.h"
#include "engine/sinks/metallayer/KTAVMetalLayer.h"
#include "engine/units/KTAVUnit.h"
#include "platform/audiotoolbox/testing/AudioToolboxTesting.h"
#include "platform/ndi/testing/NDIRuntimeTesting.h"
#include "platform/quartzcore/CALayer.h"
#include "platform/quartzcore/testing/CAMetalLayerTesting.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVManualMainLoop.h"
#include "tests/support/KTAVTestDrawable.h"
#include "tests/support/KTAVTestNDIOutputEnvironment.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>

namespace {

constexpr int32_t kTestGeneratorSourceType = 1;
constexpr double kPi = 3.14159265358979323846;

std::string RuntimeFolder()
{
    return std::string(PONTARO_NDI_RUNTIME_FOLDER) + "/standin";
}

// The amplitude of the tone at frequency in samples (Goertzel's sum).
double ToneAmplitude(const std::vector<float>& samples, double frequency, double rate)
{
    std::complex<double> sum;
    for (size_t i = 0; i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * std::polar(1.0, -2 * kPi * frequency * static_cast<double>(i) / rate);
    return 2 * std::abs(sum) / static_cast<double>(samples.size());
}

class KTAVTestSignalRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mRuntime.IsOpen());
        mNDI.Apply();
        AudioToolboxTesting::Reset();
        KTAVRegisterEngineUnits();
        KTAVManagerTesting::TearDownAndReset();
        mHost->setFrame(CGRectMake(0, 0, 320, 180));
    }
    void TearDown() override
    {
        KTAVManagerTesting::TearDownAndReset();
        mLoop.RunPending();
        AudioToolboxTesting::Reset();
    }

    KTAVTestNDIOutputEnvironment mNDI{"test-signal-road", RuntimeFolder()};
    CTestTemporaryFolder& mHome = mNDI.Home();
    KTAVManager* const mManager = KTAVManager::GetInstance();
    NDIRuntimeTesting& mRuntime = mNDI.Runtime();
    KTAVManualMainLoop mLoop;
    std::shared_ptr<CALayer> mHost = CALayer::layer();
};

TEST_F(KTAVTestSignalRoadTest, TheTestSignalsReachTheHostLayerTheSpeakerAndTheNDIRuntime)
{
    mManager->LoadEngineSettings(mHome.GetPath());
    mManager->Init();
    ASSERT_TRUE(
        mManager->InitPipeline(reinterpret_cast<uintptr_t>(mHost.get()), false, 0, kTestGeneratorSourceType)
            .Succeeded());
    KTAVUnitPtr source;
    ASSERT_TRUE(mManager->FindSource(kTestGeneratorSourceType, 0, source, nullptr).Succeeded());
    const double tone = static_cast<double>(source->GetIntProperty(kKTAVPropTestSignalFrequencyHz)) / 2;
    // A small test signal, which the source draws within a frame time even
    // under the thread sanitizer: a full-size one falls behind the clock
    // there, and its pictures skip the frames they missed.
    source->SetSizeProperty(kKTAVPropTestSignalVideoSize, KTCSizeInteger{640, 360});
    mManager->StartNDIOutput();
    ASSERT_TRUE(mManager->IsNDIOutputActive());

    // The Metal layer goes into the host layer on the main queue.
    KTAVUnitPtr pipeline = mManager->GetPreviewPipeline();
    ASSERT_TRUE(pipeline);
    std::shared_ptr<KTAVGPUInterface> gpu;
    ASSERT_TRUE(dynamic_cast<KTAVPipelineInterface*>(pipeline.get())->GetGPU(&gpu).Succeeded());
    const std::shared_ptr<KTAVMetalLayer> layer = std::dynamic_pointer_cast<KTAVGPUMetal>(gpu)->GetLayer();
    ASSERT_TRUE(TestWaitUntil([&] {
        mLoop.RunPending();
        return layer->superlayer() == mHost && CAMetalLayerTesting::GetPresentCount(*layer) >= 3;
    }));
    ASSERT_TRUE(AudioToolboxTesting::WaitForRecordedFrames(48000));
    ASSERT_TRUE(TestWaitUntil([&] {
        const ndisim_counts counts = mRuntime.Counts();
        return counts.videos >= 30 && counts.audios >= 20;
    }));
    const double canvasRate = mManager->GetCanvasFramerate(pipeline, false);
    mManager->StopNDIOutput();

    // The drawable: the test picture, one flat colour, white or with blue 32.
    const std::string path = mHome.Path("drawable.png");
    ASSERT_TRUE(KTAVTestDrawable::FromLayer(*layer).WritePNG(path));
    KTAVTestDrawable drawn;
    ASSERT_TRUE(KTAVTestDrawable::ReadPNG(path, &drawn));
    ASSERT_EQ(drawn.width, 320);
    ASSERT_EQ(drawn.height, 180);
    const uint8_t* centre = drawn.Pixel(160, 90);
    for (int y = 4; y < 180; y += 16)
        for (int x = 4; x < 320; x += 16)
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(drawn.Pixel(x, y)[c], centre[c], 3) << x << "," << y;
    const bool white = centre[0] >= 235 && centre[1] >= 235 && centre[2] >= 235;
    EXPECT_TRUE(white || std::abs(int(centre[0]) - 32) <= 6) << int(centre[2]) << " " << int(centre[1]) << " "
                                                             << int(centre[0]);

    // The speaker: the left channel's tone at its level, over the longest run
    // of slices the device got without an underrun.
    const std::vector<float> played = AudioToolboxTesting::TakeRecordedSamples();
    constexpr size_t kSlice = 512;
    std::vector<float> left;
    std::vector<float> longest;
    for (size_t slice = 0; (slice + 1) * kSlice * 2 <= played.size(); ++slice) {
        bool silent = true;
        for (size_t i = 0; i < kSlice; ++i)
            silent = silent && played[(slice * kSlice + i) * 2] == 0.0f;
        if (silent) {
            left.clear();
            continue;
        }
        for (size_t i = 0; i < kSlice; ++i)
            left.push_back(played[(slice * kSlice + i) * 2]);
        if (left.size() > longest.size())
            longest = left;
    }
    ASSERT_GE(longest.size(), 4800u);
    // A loaded machine can drop or repeat a block inside a run, which breaks
    // the tone there: it is judged on the median of 50 ms windows.
    constexpr size_t kWindow = 2400;
    std::vector<std::pair<double, size_t>> windows;
    for (size_t start = 0; start + kWindow <= longest.size(); start += kSlice) {
        const std::vector<float> window(longest.begin() + start, longest.begin() + start + kWindow);
        windows.emplace_back(ToneAmplitude(window, tone, 48000), start);
    }
    ASSERT_FALSE(windows.empty());
    std::nth_element(windows.begin(), windows.begin() + windows.size() / 2, windows.end());
    const double atTone = windows[windows.size() / 2].first;
    const size_t medianStart = windows[windows.size() / 2].second;
    const std::vector<float> cleanest(longest.begin() + medianStart, longest.begin() + medianStart + kWindow);
    EXPECT_NEAR(atTone, 0.2, 0.05) << tone << " Hz";
    EXPECT_LT(ToneAmplitude(cleanest, tone * 1.37, 48000), atTone / 5);

    // The NDI runtime: NV12 pictures of the test signal's size, most of them whole canvas
    // frames apart (more than one where the processor dropped pictures as
    // late, which a loaded machine makes common; fillers are stamped on
    // their own), and 48 kHz stereo planar sound.
    const ndisim_counts counts = mRuntime.Counts();
    EXPECT_EQ(counts.rejected, 0) << mRuntime.LastError();
    const int64_t frameTimecode = std::llround(10'000'000.0 / canvasRate);
    size_t wholeFramesApart = 0;
    int64_t previous = -1;
    for (int64_t i = 5; i < counts.videos; ++i) {
        ndisim_video_record record{};
        ASSERT_TRUE(mRuntime.Video(i, &record));
        EXPECT_EQ(record.frame.FourCC, static_cast<uint32_t>(NDIlib_FourCC_video_type_NV12));
        EXPECT_EQ(record.frame.xres, 640);
        EXPECT_EQ(record.frame.yres, 360);
        if (previous >= 0) {
            const int64_t step = record.frame.timecode - previous;
            const int64_t frames = (step + frameTimecode / 2) / frameTimecode;
            wholeFramesApart += frames >= 1 && std::abs(step - frames * frameTimecode) <= 10 * frames ? 1 : 0;
        }
        previous = record.frame.timecode;
    }
    EXPECT_GE(wholeFramesApart * 2, static_cast<size_t>(counts.videos - 5));
    for (int64_t i = 0; i < counts.audios; ++i) {
        ndisim_audio_record block{};
        ASSERT_TRUE(mRuntime.Audio(i, &block));
        EXPECT_EQ(block.frame.sample_rate, 48000);
        EXPECT_EQ(block.frame.no_channels, 2);
        EXPECT_EQ(block.frame.channel_stride_in_bytes, block.frame.no_samples * 4);
    }
    mManager->StopPreviewPipeline();
}

} // namespace
