// The preview as the application starts and stops it, over the real engine
// manager, preview pipeline, processor, preview sink with its renderers and
// A/V test generator; the NDI sink, the MP4 multiplexer, the live-commentary
// source and the two mixers are the test's stand-ins.

#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/KTAVVideoFrameRateFpsExact.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/testing/KTAVManagerTesting.h"
#include "engine/pipelines/KTAVPipelinePreview.h"
#include "engine/pipelines/KTAVProcessor.h"
#include "engine/registration/KTAVEngineUnitRegistration.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVScopedPipelineUnits.h"
#include "tests/support/KTAVTestCaptureSource.h"
#include "tests/support/KTAVTestMP4Multiplexer.h"
#include "tests/support/KTAVTestNDISink.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>

namespace {

constexpr int32_t kPreviewPipelineType = 1;
constexpr int32_t kTestGeneratorSourceType = 1;
constexpr int32_t kNDISinkType = 8;

class KTAVManagerPreviewRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("HOME", mHome.Path("home").c_str(), 1);
        setenv("XDG_DATA_HOME", mHome.Path("home/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", mHome.Path("home/config").c_str(), 1);
        MTLSoftwareGPUTesting::UseDefaultDevices();
        KTAVRegisterEngineUnits();
        mNDISink.emplace(KTAVScopedUnitType::Sink(
            kNDISinkType,
            [](const KTAVSinkCreationDescriptor& d) {
                return std::shared_ptr<KTAVSink>(std::make_shared<KTAVTestNDISink>(d));
            },
            KTAVUnitTypeRegistry::Tier::Platform));
        mMultiplexer.emplace(KTAVScopedUnitType::Filter(12, [](const KTAVFilterCreationDescriptor& d) {
            return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVTestMP4Multiplexer>(d));
        }));
        mLiveCommentarySource.emplace(KTAVTestCaptureSource::Register(2, false, true));
        KTAVManagerTesting::TearDownAndReset();
    }
    void TearDown() override { KTAVManagerTesting::TearDownAndReset(); }

    std::shared_ptr<KTAVPipelinePreview> Preview()
    {
        return std::dynamic_pointer_cast<KTAVPipelinePreview>(mManager->GetPipeline(kPreviewPipelineType));
    }

    size_t PipelineCount()
    {
        size_t count = 0;
        for (const KTAVUnitPtr& unit : mManager->GetAllUnits())
            count += dynamic_cast<KTAVPipelineInterface*>(unit.get()) != nullptr ? 1 : 0;
        return count;
    }

    std::shared_ptr<KTAVTestNDISink> NDISink(const KTAVUnitPtr& pipeline)
    {
        KTAVUnitPtr sink;
        mManager->FindSink(kNDISinkType, sink, pipeline, std::string());
        return std::dynamic_pointer_cast<KTAVTestNDISink>(sink);
    }

    CTestSavedEnvironment mEnvironment{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    CTestTemporaryFolder mHome{"preview-road"};
    KTAVManager* const mManager = KTAVManager::GetInstance();
    // The real processor with the stand-ins of the two mixers.
    KTAVScopedPipelineUnits mPipelineUnits;
    // The NDI sink (in the platform tier, where the engine's own registers),
    // the MP4 multiplexer and the live-commentary source, registered after the
    // engine's own units, which they stand in for.
    std::optional<KTAVScopedUnitType> mNDISink;
    std::optional<KTAVScopedUnitType> mMultiplexer;
    std::optional<KTAVScopedUnitType> mLiveCommentarySource;
};

TEST_F(KTAVManagerPreviewRoadTest, StartFeedStopAndRestartAsTheApplicationDoes)
{
    mManager->LoadEngineSettings(mHome.GetPath());
    mManager->Init();
    const KTAVResult started = mManager->InitPipeline(0, false, 0, kTestGeneratorSourceType);
    ASSERT_TRUE(started.Succeeded()) << started.GetCode();
    mManager->StartNDIOutput();

    auto preview = Preview();
    ASSERT_TRUE(preview);
    EXPECT_EQ(PipelineCount(), 1u);
    EXPECT_EQ(preview->GetFriendlyName(), "KTAVPipelinePreview");
    EXPECT_EQ(preview->GetUnitState(), KTAVUnitStateRunning);
    EXPECT_TRUE(mManager->IsNDIOutputActive());
    // A settings listener: a new NDI limit reaches the pipeline's settings.
    KTAVEngineSettings settings = mManager->GetEngineSettings();
    settings.corvane.maxFramerateFps = 30.0;
    mManager->SetEngineSettings(settings, false, false);
    EXPECT_EQ(preview->GetSettings().corvane.maxFramerateFps, 30.0);

    auto ndi = NDISink(preview);
    ASSERT_TRUE(ndi);
    // A small test signal, which the source draws within a frame time even
    // under the thread sanitizer: a full-size one falls behind the clock
    // there, and its pictures skip the frames they missed.
    {
        KTAVUnitPtr source;
        ASSERT_TRUE(mManager->FindSource(1, 0, source, preview).Succeeded());
        source->SetSizeProperty(kKTAVPropTestSignalVideoSize, KTCSizeInteger{640, 360});
    }
    ASSERT_TRUE(ndi->WaitForVideo(60));
    const double canvasRate = mManager->GetCanvasFramerate(preview->GetProcessor(), false);
    const int64_t canvasFrameUs = KTAVVideoFrameRateFpsExact(canvasRate).GetFrameDuration().GetMicroseconds();
    ASSERT_GT(canvasFrameUs, 0);

    mManager->StopNDIOutput();
    EXPECT_FALSE(mManager->IsNDIOutputActive());
    // Pictures rise, and but for the ones the processor dropped as late or
    // sent again they lie one canvas frame apart.
    const auto pictures = ndi->VideoPushes();
    ASSERT_GE(pictures.size(), 60u);
    size_t oneFrameApart = 0;
    for (size_t i = 1; i < pictures.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(std::dynamic_pointer_cast<KTAVVideoBuffer>(pictures[i].buffer));
        EXPECT_GT(pictures[i].timestampUs, pictures[i - 1].timestampUs);
        oneFrameApart += pictures[i].timestampUs - pictures[i - 1].timestampUs == canvasFrameUs ? 1 : 0;
    }
    EXPECT_GE(oneFrameApart * 2, pictures.size()) << oneFrameApart << " of " << pictures.size();

    mManager->StopPreviewPipeline();
    EXPECT_FALSE(Preview());
    const std::string rule(40, '=');
    EXPECT_EQ(mManager->GetActiveUnitsTable(false), rule + "\n0 ACTIVE UNITS\n" + rule);

    // Stopped and restarted with the record it had.
    ASSERT_TRUE(mManager->InitPipeline(0, false, 0, kTestGeneratorSourceType).Succeeded());
    const KTAVPipelinePreviewParams before = Preview()->GetParams();
    mManager->StopCurrentPipelines();
    EXPECT_EQ(PipelineCount(), 0u);
    mManager->RestartCurrentPipelines();
    auto again = Preview();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetUnitState(), KTAVUnitStateRunning);
    const KTAVPipelinePreviewParams after = again->GetParams();
    EXPECT_EQ(after.previewTarget, before.previewTarget);
    EXPECT_EQ(after.callerFlag, before.callerFlag);
    EXPECT_EQ(after.outputSinks, before.outputSinks);
    EXPECT_EQ(after.mainSourceType, kTestGeneratorSourceType);
    mManager->StopPreviewPipeline();
}

} // namespace
