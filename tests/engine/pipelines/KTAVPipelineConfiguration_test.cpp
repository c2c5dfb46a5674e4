/*
 * Tests how a pipeline takes on changed engine settings: which changes need a pause, which hooks
 * run in which order, and what it holds afterwards. A test starts a registered pipeline through
 * Start, derives new settings from the held ones with Changed, and passes them to
 * ConfigurationNeedsPause, ApplyConfiguration or NotifySettingsChanged. The outcome is read from
 * the call log and the recorded hook calls, which Start empties so that initialisation leaves no
 * entries. The timeshift state is shared through the manager and decides whether a recording
 * counts as running.
 */
#include "engine/core/KTAVMakerVendorIDs.h"
#include "tests/engine/pipelines/KTAVPipelineTest.h"
#include "tests/support/KTAVTestCaptureSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

using Change = std::function<void(KTAVEngineSettings&)>;

// A running test pipeline on the software GPU, registered with the engine
// manager (its main source is looked up by its ID).
class KTAVPipelineConfigurationTest : public KTAVPipelineTest {
protected:
    void SetUp() override
    {
        KTAVPipelineTest::SetUp();
        UseSoftwareGPU();
        KTAVManagerTesting::SetCanvasFramerate(60.0);
    }

    // Also runs after a failed ASSERT, so a pipeline the test still holds is shut down before the
    // base fixture's own teardown. Tests that loop over cases reset mPipeline themselves, which is
    // why it can be null here.
    void TearDown() override
    {
        if (mPipeline)
            mPipeline->Deinit();
        mPipeline.reset();
        KTAVPipelineTest::TearDown();
    }

    std::shared_ptr<KTAVTestPipeline> Start(int32_t type, bool running = true)
    {
        mPipeline = MakePipeline(type);
        mManager->RegisterUnit(mPipeline);
        // The argument of InitPipeline asks for a paused pipeline, the opposite of running.
        EXPECT_TRUE(mPipeline->InitPipeline(!running).Succeeded());
        // Drops what initialisation logged, so the logs compared in the tests begin with the
        // settings change.
        mPipeline->ClearCallLog();
        return mPipeline;
    }

    // Edits a copy of the settings the pipeline holds, so the result differs from them only in
    // what the change touches. Start must have been called, since mPipeline is used without a
    // check.
    KTAVEngineSettings Changed(const Change& change) const
    {
        KTAVEngineSettings settings = mPipeline->GetSettings();
        change(settings);
        return settings;
    }

    std::shared_ptr<KTAVTestPipeline> mPipeline;
};

// The entries compared, by pipeline type and timeshift state (1 and 3: a
// recording runs; 2: the timeshift buffer alone).
TEST_F(KTAVPipelineConfigurationTest, ConfigurationNeedsPauseKeyTable)
{
    constexpr int32_t P = KTAVPipelineTypePreview;
    constexpr int32_t B = KTAVPipelineTypePlayback;
    // Each row alters a single entry, so the expected result tells whether that entry counts for
    // the given pipeline type and state. The player's decoder entries count on playback but not on
    // preview.
    struct Case {
        const char* name;
        int32_t pipelineType;
        // Decides whether recording entries count. On a preview pipeline a new recording folder
        // asks for a pause in states 1 and 3 but not in 0 and 2; on playback it asks for none even
        // in state 1.
        int64_t timeshiftState;
        // Flipping a boolean makes a difference whatever its default is, while a fixed value might
        // equal the default and change nothing. The NaN row relies on NaN being unequal to every
        // number, so it counts as a changed frame rate.
        Change change;
        bool pause;
    } const cases[] = {
        {"primarySource type", P, 0, [](auto& s) { s.primarySource.sourceDeviceType = 9; }, true},
        {"primarySource usage", P, 0, [](auto& s) { s.primarySource.sourceUsageType = 2; }, true},
        {"primarySource path", B, 0, [](auto& s) { s.primarySource.sourceDevicePath = "usb://1/2/3"; }, true},
        {"videoDecoderSource H264 type", P, 0, [](auto& s) { s.videoDecoderSource.decoderTypeH264 = 2; }, true},
        {"videoDecoderSource H264 automatic", B, 0,
         [](auto& s) { s.videoDecoderSource.decoderAutomaticH264 = !s.videoDecoderSource.decoderAutomaticH264; },
         true},
        {"videoDecoderSource HEVC type", P, 0, [](auto& s) { s.videoDecoderSource.decoderTypeHEVC = 3; }, true},
        {"videoDecoderSource HEVC automatic", P, 0,
         [](auto& s) { s.videoDecoderSource.decoderAutomaticHEVC = !s.videoDecoderSource.decoderAutomaticHEVC; },
         true},
        {"maxPreviewResolution width", P, 0, [](auto& s) { s.maxPreviewResolution.width = 1280; }, true},
        {"maxPreviewResolution height", P, 0, [](auto& s) { s.maxPreviewResolution.height = 720; }, true},
        {"sourceVideoScaler", P, 0, [](auto& s) { s.sourceVideoScaler = 1; }, true},
        {"maxPreviewFramerateFps", P, 0, [](auto& s) { s.maxPreviewFramerateFps = 30.0; }, true},
        {"maxPreviewFramerateFps NaN", B, 0,
         [](auto& s) { s.maxPreviewFramerateFps = std::numeric_limits<double>::quiet_NaN(); }, true},
        {"processorAdditionalDelayMs", B, 0, [](auto& s) { s.processorAdditionalDelayMs = 40; }, true},
        {"processorJitterCompensation", P, 0,
         [](auto& s) { s.processorJitterCompensation = !s.processorJitterCompensation; }, true},
        {"recording idle", P, 0, [](auto& s) { s.recording.mRecordingFolder = "/elsewhere"; }, false},
        {"recording timeshift only", P, 2, [](auto& s) { s.recording.mRecordingFolder = "/elsewhere"; }, false},
        {"recording while recording", P, 1, [](auto& s) { s.recording.mRecordingFolder = "/elsewhere"; }, true},
        {"recording while recording into timeshift", P, 3,
         [](auto& s) { s.recording.mRecordingFolder = "/elsewhere"; }, true},
        {"recording on playback", B, 1, [](auto& s) { s.recording.mRecordingFolder = "/elsewhere"; }, false},
        {"videoEncoder type idle", P, 0, [](auto& s) { s.videoEncoder.mEncoderType = 6; }, false},
        {"videoEncoder type", P, 1, [](auto& s) { s.videoEncoder.mEncoderType = 6; }, true},
        {"videoEncoder automatic", P, 3, [](auto& s) { s.videoEncoder.mAutomatic = !s.videoEncoder.mAutomatic; },
         true},
        {"videoEncoder GPU", P, 1, [](auto& s) { s.videoEncoder.mGPUID = 7; }, true},
        {"videoEncoderSettings idle", P, 0, [](auto& s) { s.videoEncoderSettings.mBitrateBps = 1000000; }, false},
        {"videoEncoderSettings", P, 1, [](auto& s) { s.videoEncoderSettings.mBitrateBps = 1000000; }, true},
        {"videoEncoderSettings colour primaries", P, 1,
         [](auto& s) { s.videoEncoderSettings.mColorPrimaries = 9; }, false},
        {"videoEncoderSettings video range", P, 3, [](auto& s) { s.videoEncoderSettings.mVideoRange = 1; }, false},
        {"encoderVideoScaler idle", P, 0, [](auto& s) { s.encoderVideoScaler = 2; }, false},
        {"encoderVideoScaler", P, 3, [](auto& s) { s.encoderVideoScaler = 2; }, true},
        {"videoDecoderPlayer on playback", B, 0, [](auto& s) { s.videoDecoderPlayer.decoderTypeHEVC = 4; }, true},
        {"videoDecoderPlayer automatic on playback", B, 0,
         [](auto& s) { s.videoDecoderPlayer.decoderAutomaticH264 = !s.videoDecoderPlayer.decoderAutomaticH264; },
         true},
        {"videoDecoderPlayer on preview", P, 1, [](auto& s) { s.videoDecoderPlayer.decoderTypeHEVC = 4; }, false},
        {"audioMute", P, 1, [](auto& s) { s.audioMute = !s.audioMute; }, false},
        {"corvane", P, 0, [](auto& s) { s.corvane.maxFramerateFps = 25.0; }, false},
        {"isLiveCommentaryActivated", P, 0, [](auto& s) { s.isLiveCommentaryActivated = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KTAVManagerTesting::SetTimeshiftState(c.timeshiftState);
        Start(c.pipelineType);
        // The same settings are used for all three checks. The difference that asks for a pause
        // while the pipeline runs must ask for none once it is paused, nor after Deinit.
        const KTAVEngineSettings settings = Changed(c.change);
        EXPECT_EQ(mPipeline->ConfigurationNeedsPause(settings), c.pause);
        // Nothing is compared unless the pipeline runs.
        ASSERT_TRUE(mPipeline->SetUnitState(KTAVUnitStatePaused).Succeeded());
        EXPECT_FALSE(mPipeline->ConfigurationNeedsPause(settings));
        mPipeline->Deinit();
        EXPECT_FALSE(mPipeline->ConfigurationNeedsPause(settings));
        // Undoes the registration made by Start, so the next row begins without this pipeline in
        // the manager.
        mManager->RemovePipeline(mPipeline);
        mPipeline.reset();
    }
}

// The pause has to come before the hook and the restart after it. The whole log is compared, so a
// missing, additional or misplaced call fails the test.
TEST_F(KTAVPipelineConfigurationTest, FrameRateChangePausesAroundTheRendererHook)
{
    Start(KTAVPipelineTypePreview);
    const KTAVEngineSettings settings = Changed([](auto& s) { s.maxPreviewFramerateFps = 30.0; });
    mPipeline->NotifySettingsChanged(settings);
    EXPECT_EQ(mPipeline->GetCallLog(),
              (std::vector<std::string>{"SetUnitState:Paused", "ConfigureVideoRenderer", "SetUnitState:Running"}));
    EXPECT_EQ(mPipeline->GetUnitState(), KTAVUnitStateRunning);
    EXPECT_EQ(mPipeline->GetSettings().maxPreviewFramerateFps, 30.0);
}

// A changed bit rate reaches the recording hook in all four timeshift states. Only states 1 and 3,
// where a recording runs, wrap the hook in a pause; the renderer hook does not run at all.
TEST_F(KTAVPipelineConfigurationTest, EncoderSettingsGoToTheRecordingHookAndPauseOnlyWhileRecording)
{
    struct Case {
        int64_t timeshiftState;
        std::vector<std::string> log;
    } const cases[] = {
        {0, {"ApplyConfigurationRecording:false"}},
        {2, {"ApplyConfigurationRecording:false"}},
        {1, {"SetUnitState:Paused", "ApplyConfigurationRecording:false", "SetUnitState:Running"}},
        {3, {"SetUnitState:Paused", "ApplyConfigurationRecording:false", "SetUnitState:Running"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeshiftState);
        KTAVManagerTesting::SetTimeshiftState(c.timeshiftState);
        Start(KTAVPipelineTypePreview);
        // Read before the change is applied, because ApplyConfiguration replaces the held
        // settings.
        const int64_t before = mPipeline->GetSettings().videoEncoderSettings.mBitrateBps;
        const KTAVEngineSettings settings = Changed([](auto& s) { s.videoEncoderSettings.mBitrateBps = 1234567; });
        mPipeline->ApplyConfiguration(settings);
        EXPECT_EQ(mPipeline->GetCallLog(), c.log);
        const auto calls = mPipeline->GetHookCalls();
        // Stops the test here if the count is wrong, since the lines below index the first entry.
        ASSERT_EQ(calls.size(), 1u);
        // The hook sees the new settings while the pipeline still holds the old ones.
        EXPECT_EQ(calls[0].given.videoEncoderSettings.mBitrateBps, 1234567);
        EXPECT_EQ(calls[0].held.videoEncoderSettings.mBitrateBps, before);
        EXPECT_EQ(mPipeline->GetSettings().videoEncoderSettings.mBitrateBps, 1234567);
        EXPECT_EQ(mPipeline->GetUnitState(), KTAVUnitStateRunning);
        mPipeline->Deinit();
        mManager->RemovePipeline(mPipeline);
        mPipeline.reset();
    }
}

// Combines a recording entry with one that is not, and expects the recording hook first. No pause
// appears in the log: the bit rate needs one only while a recording runs, and audioMute never
// asked for one in the table above.
TEST_F(KTAVPipelineConfigurationTest, MixedChangeRunsBothHooks)
{
    Start(KTAVPipelineTypePreview);
    const KTAVEngineSettings settings = Changed([](auto& s) {
        s.videoEncoderSettings.mBitrateBps = 1234567;
        s.audioMute = !s.audioMute;
    });
    mPipeline->ApplyConfiguration(settings);
    EXPECT_EQ(mPipeline->GetCallLog(),
              (std::vector<std::string>{"ApplyConfigurationRecording:false", "ConfigureVideoRenderer"}));
}

// Both entries would pause a running playback pipeline. This one is paused already, so the log
// must show no state change, and above all the pipeline must not be set running once the change is
// applied.
TEST_F(KTAVPipelineConfigurationTest, PausedPipelineTakesChangesWithoutRunning)
{
    Start(KTAVPipelineTypePlayback, false);
    const KTAVEngineSettings settings = Changed([](auto& s) {
        s.maxPreviewFramerateFps = 30.0;
        s.videoDecoderPlayer.decoderTypeH264 = 3;
    });
    mPipeline->ApplyConfiguration(settings);
    EXPECT_EQ(mPipeline->GetCallLog(), std::vector<std::string>{"ConfigureVideoRenderer"});
    EXPECT_EQ(mPipeline->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_EQ(mPipeline->GetSettings().videoDecoderPlayer.decoderTypeH264, 3);
}

// A change told on a caller's thread can overtake one queued for the
// notification thread: the older one arriving last must not set the
// pipeline back.
TEST_F(KTAVPipelineConfigurationTest, AnOvertakenChangeArrivingLateChangesNothing)
{
    Start(KTAVPipelineTypePreview);
    // A separate copy that acts as the place where changes are stored; each Store gives its result
    // a higher change number than the one before.
    KTAVEngineSettings master = mPipeline->GetSettings();
    auto older = master.Store(Changed([](auto& s) { s.maxPreviewFramerateFps = 50.0; }));
    auto newer = master.Store(Changed([](auto& s) { s.maxPreviewFramerateFps = 30.0; }));
    // Both results are pointers that can be null, so they are checked before being dereferenced.
    ASSERT_TRUE(older && newer);
    ASSERT_LT(older->GetChangeNumber(), newer->GetChangeNumber());
    // Delivered in reverse order: 30 fps with the higher number arrives first, then 50 fps with
    // the lower one. Applying the second would set the rate back, so it has to be dropped and 30
    // must remain.
    mPipeline->NotifySettingsChanged(*newer);
    mPipeline->NotifySettingsChanged(*older);
    EXPECT_EQ(mPipeline->GetSettings().maxPreviewFramerateFps, 30.0);
    // Settings that never went through a change (number 0) still apply.
    mPipeline->ApplyConfiguration(Changed([](auto& s) { s.maxPreviewFramerateFps = 25.0; }));
    // A plain comparison with the number applied last would refuse a 0, so settings without a
    // number have to be let through apart from that check.
    EXPECT_EQ(mPipeline->GetSettings().maxPreviewFramerateFps, 25.0);
}

// State changes are logged too, so the empty log shows that no hook ran and also that the pipeline
// was not paused and restarted in between.
TEST_F(KTAVPipelineConfigurationTest, EqualSettingsChangeNothing)
{
    Start(KTAVPipelineTypePreview);
    mPipeline->ApplyConfiguration(mPipeline->GetSettings());
    EXPECT_TRUE(mPipeline->GetCallLog().empty());
    EXPECT_EQ(mPipeline->GetUnitState(), KTAVUnitStateRunning);
}

// The maker's capture devices with an encoder on board record with it,
// whatever the settings choose; the renderer hook still sees the settings
// as given.
TEST_F(KTAVPipelineConfigurationTest, MakersEncoderDevicesForceTheirOwnEncoder)
{
    // Holds the vendor ID as lower-case hexadecimal padded to four digits, the form in which it
    // follows "vid_" in a device path. A 16-bit ID needs five bytes with the terminator.
    char makerVendor[8];
    std::snprintf(makerVendor, sizeof(makerVendor), "%04x", kKTAVMakerUSBVendorID);
    // The encoder is forced only when source type 9, the maker's vendor ID and product 0075 or
    // 0068 come together. Each remaining row breaks one of these conditions: product 0076, another
    // vendor, or source type 10.
    struct Case {
        int32_t sourceType;
        std::string devicePath;
        bool forced;
    } const cases[] = {
        {9, std::string("usb#vid_") + makerVendor + "&pid_0075#7&1", true},
        {9, std::string("usb#vid_") + makerVendor + "&pid_0068#7&1", true},
        {9, std::string("usb#vid_") + makerVendor + "&pid_0076#7&1", false},
        {9, "usb#vid_1234&pid_0075#7&1", false},
        {10, std::string("usb#vid_") + makerVendor + "&pid_0075#7&1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sourceType) + " " + c.devicePath);
        // Lives for one round of the loop, so the next row can register its own source type and
        // device path.
        KTAVScopedUnitType source = KTAVTestCaptureSource::Register(c.sourceType, true, true, c.devicePath);
        Start(KTAVPipelineTypePreview);
        ASSERT_TRUE(mPipeline->AddSource(KTAVSourceDescriptor(c.sourceType, 1, "", "", "")));
        // Removes what adding the source logged, so the hook calls read below come from
        // ApplyConfiguration.
        mPipeline->ClearCallLog();
        // Flipping audioMute makes the renderer hook run, which the checks on the last hook call
        // depend on. The selector is given values that differ from the forced ones in all three
        // fields.
        const KTAVEngineSettings settings = Changed([](auto& s) {
            s.audioMute = !s.audioMute;
            s.videoEncoder.mEncoderType = 1;
            s.videoEncoder.mAutomatic = true;
            s.videoEncoder.mGPUID = 0;
        });
        mPipeline->ApplyConfiguration(settings);
        const KTAVVideoEncoderSelector held = mPipeline->GetSettings().videoEncoder;
        // A forced device ends with type 5, automatic off and UINT64_MAX as the GPU ID. Otherwise
        // the chosen type 1, automatic on and GPU 0 are held as given.
        EXPECT_EQ(held.mEncoderType, c.forced ? 5 : 1);
        EXPECT_EQ(held.mAutomatic, !c.forced);
        EXPECT_EQ(held.mGPUID, c.forced ? UINT64_MAX : 0u);
        const auto calls = mPipeline->GetHookCalls();
        // Calling back() on an empty vector is undefined, so the test must stop here if no hook
        // ran.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().name, "ConfigureVideoRenderer");
        EXPECT_EQ(calls.back().given.videoEncoder, settings.videoEncoder);
        mPipeline->Deinit();
        mManager->RemovePipeline(mPipeline);
        mPipeline.reset();
    }
}

} // namespace
