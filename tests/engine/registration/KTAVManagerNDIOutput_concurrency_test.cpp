// The NDI output as the application starts it, over the real engine
// manager, preview pipeline, processor, mixers, A/V test generator, NDI sink
// and scaler (the preview sink and its renderers are stand-ins), into the stand-in NDI runtime reached through the real loader.

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/testing/KTAVManagerTesting.h"
#include "engine/registration/KTAVEngineUnitRegistration.h"
#include "engine/units/KTAVUnit.h"
#include "platform/ndi/testing/NDIRuntimeTesting.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVTestAudioRenderer.h"
#include "tests/support/KTAVTestNDIOutputEnvironment.h"
#include "tests/support/KTAVTestPreviewSink.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/KTAVTestVideoRenderer.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <string>

namespace {

constexpr int32_t kTestGeneratorSourceType = 1;
constexpr int32_t kPreviewSinkType = 1;
constexpr int32_t kVideoRendererType = 3;
constexpr int32_t kAudioRendererType = 5;
constexpr int64_t kFrameAt5994InTimecode = 166830; // 16683 us in 100 ns units

std::string RuntimeFolder()
{
    return std::string(PONTARO_NDI_RUNTIME_FOLDER) + "/standin";
}

template <class Sink>
KTAVScopedUnitType RegisterStandIn(int32_t type)
{
    return KTAVScopedUnitType::Sink(type, [](const KTAVSinkCreationDescriptor& descriptor) {
        return std::shared_ptr<KTAVSink>(std::make_shared<Sink>(descriptor));
    });
}

class KTAVManagerNDIOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mRuntime.IsOpen());
        mNDI.Apply();
        KTAVRegisterEngineUnits();
        mPreviewSink.emplace(RegisterStandIn<KTAVTestPreviewSink>(kPreviewSinkType));
        mVideoRenderer.emplace(RegisterStandIn<KTAVTestVideoRenderer>(kVideoRendererType));
        mAudioRenderer.emplace(RegisterStandIn<KTAVTestAudioRenderer>(kAudioRendererType));
        KTAVManagerTesting::TearDownAndReset();
    }
    void TearDown() override
    {
        KTAVManagerTesting::TearDownAndReset();
        unsetenv("PONTARO_NDI_SIM_OUTPUT");
    }

    // The preview of the test generator with its picture at 59.94, and the
    // NDI output, until the runtime has frames enough of both kinds.
    void RunNDIOutput(const KTCSizeInteger& maximum)
    {
        mManager->LoadEngineSettings(mHome.GetPath());
        mManager->Init();
        KTAVEngineSettings settings = mManager->GetEngineSettings();
        settings.corvane.maxResolutionWidth = maximum.width;
        settings.corvane.maxResolutionHeight = maximum.height;
        mManager->SetEngineSettings(settings, false, false);
        ASSERT_TRUE(mManager->InitPipeline(0, false, 0, kTestGeneratorSourceType).Succeeded());
        KTAVUnitPtr source;
        ASSERT_TRUE(mManager->FindSource(kTestGeneratorSourceType, 0, source, nullptr).Succeeded());
        source->SetDoubleProperty(kKTAVPropTestSignalFramerateFps, 59.94);
        mManager->StartNDIOutput();
        ASSERT_TRUE(mManager->IsNDIOutputActive());
        // A loaded machine under a sanitizer takes its time.
        ASSERT_TRUE(TestWaitUntil(
            [&] {
                const ndisim_counts counts = mRuntime.Counts();
                return counts.videos >= 30 && counts.audios >= 20;
            },
            std::chrono::seconds(240)));
        mManager->StopNDIOutput();
        mManager->StopPreviewPipeline();
    }

    // The video records after the first few, which the start-up may shape.
    std::vector<ndisim_video_record> SettledVideo() const
    {
        std::vector<ndisim_video_record> records;
        const int64_t count = mRuntime.Counts().videos;
        for (int64_t i = 5; i < count; ++i) {
            ndisim_video_record record{};
            if (mRuntime.Video(i, &record))
                records.push_back(record);
        }
        return records;
    }

    KTAVTestNDIOutputEnvironment mNDI{"ndi-output", RuntimeFolder()};
    CTestTemporaryFolder& mHome = mNDI.Home();
    KTAVManager* const mManager = KTAVManager::GetInstance();
    NDIRuntimeTesting& mRuntime = mNDI.Runtime();
    // Stand-ins for the preview sink and its renderers keep this test to the
    // NDI output; the preview pipeline routes sound by its preview sink.
    std::optional<KTAVScopedUnitType> mPreviewSink;
    std::optional<KTAVScopedUnitType> mVideoRenderer;
    std::optional<KTAVScopedUnitType> mAudioRenderer;
};

TEST_F(KTAVManagerNDIOutputTest, TheTestGeneratorGoesOutAsNV12AndPlanarFloat)
{
    const std::string output = mHome.Path("ndi-output");
    setenv("PONTARO_NDI_SIM_OUTPUT", output.c_str(), 1);
    RunNDIOutput(KTCSizeInteger{1920, 1080});

    const ndisim_counts counts = mRuntime.Counts();
    EXPECT_EQ(counts.rejected, 0) << mRuntime.LastError();
    EXPECT_EQ(counts.overlaps, 0);
    EXPECT_EQ(counts.other_calls, 0);
    EXPECT_STREQ(mRuntime.LastCreate().name, "Pontaro");
    const std::vector<ndisim_video_record> video = SettledVideo();
    ASSERT_GE(video.size(), 20u);
    size_t wholeFrameSteps = 0;
    for (size_t i = 0; i < video.size(); ++i) {
        SCOPED_TRACE(i);
        const NDIlib_video_frame_v2_t& frame = video[i].frame;
        EXPECT_EQ(frame.FourCC, static_cast<uint32_t>(NDIlib_FourCC_video_type_NV12));
        EXPECT_EQ(frame.xres, 1920);
        EXPECT_EQ(frame.yres, 1080);
        EXPECT_EQ(frame.line_stride_in_bytes, 1920);
        EXPECT_EQ(frame.frame_rate_N, 60000);
        EXPECT_EQ(frame.frame_rate_D, 1001);
        EXPECT_EQ(frame.timestamp, frame.timecode);
        EXPECT_EQ(frame.timecode % 10, 0);
        // Canvas ticks in microseconds, times 10: mostly rising by whole
        // 59.94 frames (more than one where the processor dropped pictures
        // as late). New pictures keep the generator's stamps and repeats
        // take the canvas tick; a loaded machine lets the two clocks part,
        // so a step can go back where a repeat follows a new picture.
        if (i > 0) {
            const int64_t step = frame.timecode - video[i - 1].frame.timecode;
            const int64_t frames = (step + kFrameAt5994InTimecode / 2) / kFrameAt5994InTimecode;
            if (frames >= 1 && std::abs(step - frames * kFrameAt5994InTimecode) <= 10 * frames)
                ++wholeFrameSteps;
        }
    }
    EXPECT_GE(wholeFrameSteps * 2, video.size() - 1);

    for (int64_t i = 0; i < counts.audios; ++i) {
        ndisim_audio_record block{};
        ASSERT_TRUE(mRuntime.Audio(i, &block));
        EXPECT_EQ(block.frame.sample_rate, 48000);
        EXPECT_EQ(block.frame.no_channels, 2);
        EXPECT_EQ(block.frame.no_samples, 960);
        EXPECT_EQ(block.frame.channel_stride_in_bytes, 3840);
        EXPECT_EQ(block.frame.timestamp, block.frame.timecode);
    }

    const nlohmann::json picture =
        CTestMediaTools::Probe("-show_streams", output + "/video-1920x1080-NV12.y4m")["streams"][0];
    EXPECT_EQ(picture["width"], 1920);
    EXPECT_EQ(picture["height"], 1080);
    EXPECT_EQ(picture["r_frame_rate"], "60000/1001");
    const nlohmann::json sound = CTestMediaTools::Probe("-show_streams", output + "/audio-48000-2ch.wav")["streams"][0];
    EXPECT_EQ(sound["codec_name"], "pcm_f32le");
    EXPECT_EQ(sound["sample_rate"], "48000");
    EXPECT_EQ(sound["channels"], 2);
}

TEST_F(KTAVManagerNDIOutputTest, ALowerMaximumGoesThroughTheScaler)
{
    RunNDIOutput(KTCSizeInteger{1280, 720});
    EXPECT_EQ(mRuntime.Counts().rejected, 0) << mRuntime.LastError();
    const std::vector<ndisim_video_record> video = SettledVideo();
    ASSERT_GE(video.size(), 20u);
    for (const ndisim_video_record& record : video) {
        EXPECT_EQ(record.frame.FourCC, static_cast<uint32_t>(NDIlib_FourCC_video_type_UYVY));
        EXPECT_EQ(record.frame.xres, 1280);
        EXPECT_EQ(record.frame.yres, 720);
        EXPECT_EQ(record.frame.line_stride_in_bytes, 2560);
        EXPECT_EQ(record.frame.frame_rate_N, 60000);
        EXPECT_EQ(record.frame.frame_rate_D, 1001);
    }
}

} // namespace
