// The canvas the manager decides from the settings, the sources and the
// recording state, the encoder list's stale flag, and the GPU choice.

#include "engine/buffers/KTAVGPUInterface.h"
#include "engine/buffers/KTAVGPUKind.h"
#include "engine/buffers/KTAVGPUManager.h"
#include "engine/core/testing/KTAVLogThrottleTesting.h"
#include "tests/engine/manager/KTAVManagerTest.h"
#include "tests/support/KTAVTestPipeline.h"
#include "tests/support/KTAVTestUnits.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A pipeline whose largest source the test sets.
class KTAVCanvasTestPipeline final : public KTAVTestPipeline {
public:
    using KTAVTestPipeline::KTAVTestPipeline;

    KTCSizeInteger GetMaxSourceResolution() const override { return mSourceSize; }
    double GetMaxSourceFramerate() const override { return mSourceRate; }

    KTCSizeInteger mSourceSize{0, 0};
    double mSourceRate = 0.0;
};

// A played file of a given size.
class KTAVFilePlayerTestSource final : public KTAVTestSource {
public:
    KTAVFilePlayerTestSource() : KTAVTestSource("File Player", 1, 12, 1) {}
    KTCSizeInteger GetVideoSize() const override { return {1280, 720}; }
};

const char* const kFrameRateWarning = "Could not read frame rate from source(s).";

} // namespace

class KTAVManagerCanvasTest : public KTAVManagerTest {
protected:
    void SetUp() override
    {
        KTAVManagerTest::SetUp();
        KTAVLogThrottleTesting::SetCaptureSink([this](const std::string&, const std::string& message) {
            if (message == kFrameRateWarning)
                ++mWarnings;
        });
    }

    void TearDown() override
    {
        KTAVLogThrottleTesting::SetCaptureSink(nullptr);
        for (const KTAVUnitPtr& unit : mUnits) {
            if (dynamic_cast<KTAVPipelineInterface*>(unit.get()) != nullptr)
                mManager->RemovePipeline(unit);
            else
                mManager->ReleaseUnit(unit);
            unit->Deinit();
        }
        KTAVManagerTest::TearDown();
    }

    std::shared_ptr<KTAVCanvasTestPipeline> AddPipeline(int32_t type, KTCSizeInteger size, double rate)
    {
        auto pipeline = std::make_shared<KTAVCanvasTestPipeline>(type);
        pipeline->mSourceSize = size;
        pipeline->mSourceRate = rate;
        mManager->AddPipeline(pipeline);
        mUnits.push_back(pipeline);
        return pipeline;
    }

    // A recorder sink (type 2) in the pipeline: the preview records.
    void StartRecording(const KTAVUnitPtr& pipeline)
    {
        auto recorder = std::make_shared<KTAVTestSink>("Recorder", 1, 2);
        recorder->SetOwner(pipeline);
        mManager->RegisterUnit(recorder);
        mUnits.push_back(recorder);
    }

    void ChangeSettings(const std::function<void(KTAVEngineSettings&)>& change)
    {
        KTAVEngineSettings settings = mManager->GetEngineSettings();
        change(settings);
        mManager->SetEngineSettings(settings, false, false);
    }

    // The flag as a fresh list leaves it.
    void MarkEncodersFresh() { KTAVManagerTesting::SetAvailableVideoEncoders({}); }

    std::vector<KTAVUnitPtr> mUnits;
    std::atomic<int> mWarnings{0};
};

TEST_F(KTAVManagerCanvasTest, TheCanvasStartsEmptyInNV12WithoutColourValueAndIsHandedOutSo)
{
    const KTAVVideoFormat start = mManager->GetCanvasFormat();
    EXPECT_EQ(start.mFourCC, KTAVMakeFourCC("NV12"));
    EXPECT_EQ(start.mWidth, 0);
    EXPECT_EQ(start.mHeight, 0);
    EXPECT_TRUE(start.mFrameRate == 0.0);
    EXPECT_EQ(start.mAspectNumerator, 16);
    EXPECT_EQ(start.mAspectDenominator, 9);
    EXPECT_EQ(start.mColorValue, 0);

    auto preview = AddPipeline(1, {1920, 1080}, 50.0);
    const std::shared_ptr<KTAVVideoFormat> format = mManager->GetCanvasVideoFormat(preview);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->mFourCC, KTAVMakeFourCC("NV12"));
    EXPECT_EQ(format->mWidth, 1920);
    EXPECT_EQ(format->mHeight, 1080);
    EXPECT_EQ(format->mStride, 1920);
    EXPECT_TRUE(format->mFrameRate == 50.0);
    EXPECT_EQ(format->mColorValue, 0);
}

TEST_F(KTAVManagerCanvasTest, APlayedFileSetsThePlaybackCanvasAndLeavesTheStoredOneAlone)
{
    auto playback = AddPipeline(2, {0, 0}, 0.0);
    auto player = std::make_shared<KTAVFilePlayerTestSource>();
    player->SetOwner(playback);
    mManager->RegisterUnit(player);
    mUnits.push_back(player);

    const KTCSizeInteger size = mManager->GetCanvasSize(player);
    EXPECT_EQ(size.width, 1280);
    EXPECT_EQ(size.height, 720);
    const KTAVVideoFormat stored = mManager->GetCanvasFormat();
    EXPECT_EQ(stored.mWidth, 0);
    EXPECT_EQ(stored.mHeight, 0);
    EXPECT_EQ(stored.mFourCC, KTAVMakeFourCC("NV12"));
}

TEST_F(KTAVManagerCanvasTest, CanvasSizeFollowsTheLimitTheSourceAndTheRecording)
{
    struct Case {
        const char* what;
        bool recording;
        KTCSizeInteger source;
        KTCSizeInteger expected;
        bool stored;
    };
    const Case cases[] = {
        {"smaller source", false, {1920, 1080}, {1920, 1080}, true},
        {"source 0 x 0", false, {0, 0}, {3840, 2160}, true},
        {"source as wide as the limit", false, {3840, 2160}, {3840, 2160}, true},
        {"recording wider than its limit", true, {3840, 2160}, {1920, 1080}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KTAVManagerTesting::TearDownAndReset();
        ChangeSettings([](KTAVEngineSettings& settings) {
            settings.maxPreviewResolution = {3840, 2160};
            settings.maxPreviewDuringRecordingResolution = {1280, 720};
            settings.videoEncoderSettings.mWidth = 1920;
            settings.videoEncoderSettings.mHeight = 1080;
        });
        auto preview = AddPipeline(1, c.source, 60.0);
        if (c.recording)
            StartRecording(preview);
        MarkEncodersFresh();

        const KTCSizeInteger size = mManager->GetCanvasSize(nullptr);
        EXPECT_EQ(size.width, c.expected.width);
        EXPECT_EQ(size.height, c.expected.height);
        const KTAVVideoFormat stored = mManager->GetCanvasFormat();
        EXPECT_EQ(stored.mWidth, c.stored ? c.expected.width : 0);
        EXPECT_EQ(stored.mStride, c.stored ? c.expected.width : 0);
        EXPECT_EQ(mManager->AreVideoEncodersDirty(), c.stored);

        // The same inputs again change nothing.
        MarkEncodersFresh();
        mManager->GetCanvasSize(nullptr);
        EXPECT_FALSE(mManager->AreVideoEncodersDirty());
        for (const KTAVUnitPtr& unit : mUnits) {
            mManager->RemovePipeline(unit);
            mManager->ReleaseUnit(unit);
        }
        mUnits.clear();
    }
}

TEST_F(KTAVManagerCanvasTest, CanvasRateIsTheValidSourceRateUnderTheLimit)
{
    struct Case {
        double source;
        double expected;
    };
    const Case cases[] = {{59.94, 59.94}, {120.0, 60.0}, {60.0, 60.0}, {0.0, 60.0}, {200.0, 60.0}};
    auto preview = AddPipeline(1, {1920, 1080}, 0.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        preview->mSourceRate = c.source;
        EXPECT_DOUBLE_EQ(mManager->GetCanvasFramerate(preview, false), c.expected);
        EXPECT_TRUE(mManager->GetCanvasFormat().mFrameRate == c.expected);
    }
    // Two invalid readings, one warning for the manager's life.
    EXPECT_EQ(mWarnings.load(), 1);
}

TEST_F(KTAVManagerCanvasTest, RecordingRaisesTheLimitAndLeavesTheEncoderListFresh)
{
    ChangeSettings([](KTAVEngineSettings& settings) {
        settings.maxPreviewFramerateFps = 30.0;
        settings.maxPreviewDuringRecordingFrameRateFps = 60.0;
        settings.videoEncoderSettings.mFramerateFps = 30.0;
    });
    auto preview = AddPipeline(1, {1920, 1080}, 50.0);
    StartRecording(preview);
    MarkEncodersFresh();
    EXPECT_DOUBLE_EQ(mManager->GetCanvasFramerate(preview, false), 50.0);
    EXPECT_TRUE(mManager->GetCanvasFormat().mFrameRate == 50.0);
    EXPECT_FALSE(mManager->AreVideoEncodersDirty());
    // Once the recorder is gone the preview limit holds, and the change marks
    // the list stale.
    mManager->ReleaseUnit(mUnits.back());
    EXPECT_DOUBLE_EQ(mManager->GetCanvasFramerate(preview, false), 30.0);
    EXPECT_TRUE(mManager->AreVideoEncodersDirty());
    // The caller's flag asks for recording mode as well.
    MarkEncodersFresh();
    EXPECT_DOUBLE_EQ(mManager->GetCanvasFramerate(preview, true), 50.0);
    EXPECT_FALSE(mManager->AreVideoEncodersDirty());
}

TEST_F(KTAVManagerCanvasTest, APlaybackPipelineRunsAtItsSourceRate)
{
    auto playback = AddPipeline(2, {0, 0}, 25.0);
    EXPECT_DOUBLE_EQ(mManager->GetCanvasFramerate(playback, false), 25.0);
    playback->mSourceRate = 0.0;
    EXPECT_DOUBLE_EQ(mManager->GetCanvasFramerate(playback, false), 60.0);
    // A playback pipeline's rate is not the stored canvas rate.
    EXPECT_TRUE(mManager->GetCanvasFormat().mFrameRate == 0.0);
}

TEST_F(KTAVManagerCanvasTest, TheEncoderListStaysStaleWithoutAGPU)
{
    MTLSoftwareGPUTesting::SetDevices({});
    EXPECT_TRUE(mManager->AreVideoEncodersDirty());
    EXPECT_TRUE(mManager->GetAvailableVideoEncoders().empty());
    EXPECT_TRUE(mManager->AreVideoEncodersDirty());

    MTLSoftwareGPUTesting::UseDefaultDevices();
    KTAVGPUManager::GetInstance()->Deinit();
    // No encoder class is registered: the rebuilt list is empty, and fresh.
    EXPECT_TRUE(mManager->GetAvailableVideoEncoders().empty());
    EXPECT_FALSE(mManager->AreVideoEncodersDirty());
}

TEST_F(KTAVManagerCanvasTest, ChooseGPUPrefersTheEncodersKindThenNVIDIAAMDIntel)
{
    const MTLSoftwareGPUDeviceSpec intel{"Intel GPU", 1, false, "IntelAccelerator", true};
    const MTLSoftwareGPUDeviceSpec nvidia{"NVIDIA GPU", 2, false, "GeForce", true};
    const MTLSoftwareGPUDeviceSpec amd{"AMD GPU", 3, false, "AMDRadeon", true};
    const MTLSoftwareGPUDeviceSpec other{"Other GPU", 4, false, "", true};
    struct Case {
        const char* what;
        std::vector<MTLSoftwareGPUDeviceSpec> devices;
        int32_t encoderType;
        int32_t expectedKind;
    };
    const Case cases[] = {
        {"NVIDIA encoder", {intel, nvidia}, 4, KTAVGPUKindNVIDIA},
        {"x264 falls back to NVIDIA", {intel, nvidia}, 1, KTAVGPUKindNVIDIA},
        {"Intel encoder", {intel, nvidia}, 2, KTAVGPUKindIntel},
        {"Intel encoder, only AMD", {amd}, 2, KTAVGPUKindAMD},
        {"AMD encoder", {intel, nvidia, amd}, 3, KTAVGPUKindAMD},
        {"unknown encoder type", {intel}, 0, KTAVGPUKindIntel},
        {"only other GPUs", {other}, 4, 0},
        {"only other GPUs, x264", {other}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KTAVGPUManager::GetInstance()->Deinit();
        MTLSoftwareGPUTesting::SetDevices(c.devices);
        ASSERT_TRUE(KTAVGPUManager::GetInstance()->Init().Succeeded());
        ChangeSettings([&c](KTAVEngineSettings& settings) { settings.videoEncoder.mEncoderType = c.encoderType; });

        std::shared_ptr<KTAVGPUInterface> gpu;
        const KTAVResult result = mManager->ChooseGPU(&gpu);
        if (c.expectedKind == 0) {
            EXPECT_EQ(result.GetCode(), KTAVResult::ErrNotFound);
            EXPECT_FALSE(gpu);
            auto pipeline = AddPipeline(1, {0, 0}, 0.0);
            EXPECT_EQ(mManager->AssignPipelineGPU(nullptr).GetCode(), KTAVResult::ErrNotFound);
            std::shared_ptr<KTAVGPUInterface> kept;
            EXPECT_FALSE(pipeline->GetGPU(&kept).Succeeded());
        } else {
            ASSERT_TRUE(result.Succeeded());
            ASSERT_TRUE(gpu);
            EXPECT_EQ(gpu->GetKind(), c.expectedKind);
        }
        for (const KTAVUnitPtr& unit : mUnits)
            mManager->RemovePipeline(unit);
        mUnits.clear();
    }
    KTAVGPUManager::GetInstance()->Deinit();
}

TEST(KTAVManagerCanvasStride, StrideFollowsTheCanvasFourCC)
{
    struct Case {
        KTAVFourCC fourCC;
        int32_t stride;
    };
    const Case cases[] = {
        {KTAVMakeFourCC("P010"), 200}, {KTAVMakeFourCC("I420"), 100}, {KTAVMakeFourCC("NV12"), 100},
        {KTAVMakeFourCC("YV12"), 100}, {KTAVMakeFourCC("IYUV"), 100}, {KTAVMakeFourCC("YUY2"), 200},
        {KTAVMakeFourCC("UYVY"), 200}, {KTAVMakeFourCC("RGB3"), 300}, {KTAVMakeFourCC("BGR3"), 300},
        {KTAVMakeFourCC("RGB6"), 800}, {KTAVMakeFourCC("RGBA"), 400}, {KTAVMakeFourCC("BGRA"), 400},
        {KTAVMakeFourCC("H264"), 0},   {KTAVMakeFourCC("H265"), 0},   {KTAVMakeFourCC("HEVC"), 0},
        {KTAVMakeFourCC("ABCD"), 0},   {0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KTAVManager::GetCanvasStride(c.fourCC, 100), c.stride) << std::hex << c.fourCC;
}
