/*
 * Checks a pipeline that plays a recorded file, in its playback and its timeshift use, with a fake
 * file player in place of the source the pipeline asks for. The fixture builds a pipeline and
 * registers it with the engine manager; the tests start it with InitPipeline, look its units up
 * with the pipeline as owner, apply settings and compare what the units were told. Starting is
 * left to the tests, because a failing start is one of the cases.
 */
#include "engine/pipelines/KTAVPipelinePlayback.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "tests/engine/pipelines/KTAVPipelinePreviewTest.h"
#include "tests/support/KTAVTestAudioRenderer.h"
#include "tests/support/KTAVTestVideoRenderer.h"

#include <gtest/gtest.h>

namespace {

// The fake is registered and looked up by this number, so it must equal the source type that the
// pipeline creates for its file.
constexpr int32_t kFilePlayerType = 12;
constexpr int32_t kPreviewSinkType = 1;
constexpr int32_t kVideoRendererType = 3;
constexpr int32_t kAudioRendererType = 5;

// The file player until the real one exists: a source of video and audio
// that records the properties set on it ("File Path").
class FakeFilePlayer : public KTAVPropertyRecorder<KTAVTestPullSource> {
public:
    explicit FakeFilePlayer(KTAVSourceCreationDescriptor descriptor)
        : KTAVPropertyRecorder<KTAVTestPullSource>("File Player", descriptor, 2, true, true)
    {
    }
};

class KTAVPipelinePlaybackTest : public KTAVPipelinePreviewTest {
protected:
    std::shared_ptr<KTAVPipelinePlayback> MakePlayback(bool forTimeshift, bool previewSink = true)
    {
        KTAVPipelinePlaybackParams params;
        params.createPreviewSink = previewSink;
        params.forTimeshift = forTimeshift;
        params.filePath = "/recordings/Recording_2024-03-05_14-03-09-0.mp4";
        auto pipeline = std::make_shared<KTAVPipelinePlayback>(params);
        pipeline->SetGPU(GPU());
        // Registered before the test calls InitPipeline, in the same order as MakePreview, so the
        // units are built for an owner the manager already knows.
        mManager->RegisterUnit(pipeline);
        mPlaybacks.push_back(pipeline);
        return pipeline;
    }

    void TearDown() override
    {
        // Some tests have called Deinit already and one pipeline never started, so Deinit has to
        // bear both a repeated call and a call without a successful start.
        for (auto& pipeline : mPlaybacks)
            pipeline->Deinit();
        mPlaybacks.clear();
        KTAVPipelinePreviewTest::TearDown();
    }

    KTAVScopedUnitType mFilePlayer = KTAVScopedUnitType::Source(kFilePlayerType, [](KTAVSourceCreationDescriptor d) {
        return std::shared_ptr<KTAVSource>(std::make_shared<FakeFilePlayer>(d));
    });
    std::vector<std::shared_ptr<KTAVPipelinePlayback>> mPlaybacks;
};

} // namespace

// Both uses build the file player with the file and a preview sink, and
// always render, whatever the settings say.
TEST_F(KTAVPipelinePlaybackTest, PlaybackAndTimeshiftPipelinesPlayTheFileAndAlwaysRender)
{
    struct Case {
        bool forTimeshift;
        const char* name;
    };
    for (const Case c : {Case{false, "Playback Pipeline"}, Case{true, "Timeshift Pipeline"}}) {
        SCOPED_TRACE(c.name);
        auto pipeline = MakePlayback(c.forTimeshift);
        EXPECT_EQ(pipeline->GetFriendlyName(), c.name);
        EXPECT_EQ(pipeline->GetPipelineType(), KTAVPipelineTypePlayback);
        EXPECT_EQ(pipeline->GetBoolProperty(kKTAVPropIsForTimeshift), c.forTimeshift);
        // Tries the opposite value: with forTimeshift true it writes false and must still read
        // true.
        pipeline->SetBoolProperty(kKTAVPropIsForTimeshift, !c.forTimeshift);
        EXPECT_EQ(pipeline->GetBoolProperty(kKTAVPropIsForTimeshift), c.forTimeshift) << "read-only";

        ASSERT_TRUE(pipeline->InitPipeline(true).Succeeded());
        auto player = FindSource<FakeFilePlayer>(kFilePlayerType, 1, pipeline);
        ASSERT_TRUE(player);
        EXPECT_EQ(player->Recorded(kKTAVPropFilePath), "/recordings/Recording_2024-03-05_14-03-09-0.mp4");
        auto previewSink = FindSink<KTAVUnit>(kPreviewSinkType, pipeline);
        ASSERT_TRUE(previewSink);

        KTAVEngineSettings settings = pipeline->GetSettings();
        // The preview pipeline passes this value on to its renderer; here the renderer must still
        // be told true.
        settings.enableVideoRendering = false;
        settings.maxPreviewFramerateFps = 25.0;
        pipeline->ApplyConfiguration(settings);
        // The file's sound goes to the preview sink.
        const auto routed = pipeline->GetAudioMixerRouting(previewSink->GetObjectID());
        ASSERT_EQ(routed.size(), 1u);
        EXPECT_EQ(routed[0].mID, player->GetObjectID());
        auto renderer = FindSink<KTAVTestVideoRenderer>(kVideoRendererType, pipeline);
        ASSERT_TRUE(renderer);
        EXPECT_TRUE(renderer->GetEnableRendering());
        EXPECT_EQ(renderer->Recorded(kKTAVPropEnableRendering), "true");

        auto audioRenderer = FindSink<KTAVTestAudioRenderer>(kAudioRendererType, pipeline);
        ASSERT_TRUE(audioRenderer);
        // The shared pointers taken above keep the units alive past Deinit, so their state can
        // still be asked.
        pipeline->Deinit();
        EXPECT_FALSE(audioRenderer->IsInitialized());
        EXPECT_FALSE(player->IsInitialized());
        EXPECT_FALSE(pipeline->IsInitialized());
    }
}

// Without preview sink only the file player is built; the default audio
// has nothing to route to, and settings still apply.
TEST_F(KTAVPipelinePlaybackTest, WithoutPreviewSinkOnlyTheFilePlayerIsBuilt)
{
    auto pipeline = MakePlayback(false, false);
    ASSERT_TRUE(pipeline->InitPipeline(true).Succeeded());
    EXPECT_TRUE(FindSource<FakeFilePlayer>(kFilePlayerType, 1, pipeline));
    // The renderers are missing as well, not just the preview sink.
    EXPECT_TRUE(mManager->GetSinkDescriptors(pipeline).empty());
    EXPECT_EQ(pipeline->SelectDefaultAudio().GetCode(), KTAVResult::ErrNotFound);
    KTAVEngineSettings settings = pipeline->GetSettings();
    settings.maxPreviewFramerateFps = 25.0;
    pipeline->ApplyConfiguration(settings);
    EXPECT_EQ(pipeline->GetSettings().maxPreviewFramerateFps, 25.0);
    pipeline->Deinit();
    EXPECT_FALSE(pipeline->IsInitialized());
}

TEST_F(KTAVPipelinePlaybackTest, WithoutFilePlayerTheStartFails)
{
    // Lies over the fixture's registration of the same type and gives no function to create the
    // player.
    KTAVScopedUnitType none = KTAVScopedUnitType::Source(kFilePlayerType, nullptr);
    auto pipeline = MakePlayback(false);
    EXPECT_EQ(pipeline->InitPipeline(true).GetCode(), KTAVResult::ErrUnknown);
    EXPECT_FALSE(pipeline->IsInitialized());
    // A preview sink was asked for, yet none may remain after the failed start.
    EXPECT_TRUE(mManager->GetSinkDescriptors(pipeline).empty());
}
