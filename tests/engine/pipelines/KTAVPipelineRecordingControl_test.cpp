// Recording control driving the real preview pipeline: the engine
// manager's recording operations find the pipeline as the manager's preview
// pipeline and build, snapshot and take down its recorder chains (with the
// recorder fixture's stand-in encoders and recorder sink).

#include "tests/engine/pipelines/KTAVPipelineRecordersTest.h"

#include "engine/recording/KTAVRecordingControl.h"
#include "engine/recording/KTAVRecordingPipelineInterface.h"
#include "portable-core/files/NoxFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

using namespace recorders_test;

namespace {

constexpr int32_t kOrdinaryRecording = 1;
constexpr int32_t kTimeshiftRecording = 3;

// No timeshift, a clock that moves by each sleep and
// detached work run when the test asks.
class SteppedOperations final : public KTAVRecordingControlOperations {
public:
    KTAVResult StartRecordingFromTimeshiftBuffer(const std::string&) override { return KTAVResult::Ok; }
    KTAVResult RestartTimeshiftAsync() override { return KTAVResult::Ok; }
    void LeaveTimeshiftPlayback() override {}
    KTAVResult StartConversion(const std::string&) override { return KTAVResult::Ok; }
    int64_t TimeOfDaySeconds() override { return 1700000000; }
    int64_t WallClockMilliseconds() override { return mClockMs; }
    void SleepMilliseconds(int64_t milliseconds) override { mClockMs += milliseconds; }
    void RunDetached(std::function<void()> work) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mDetached.push_back(std::move(work));
    }
    void RunDetachedWork()
    {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            work.swap(mDetached);
        }
        for (auto& w : work)
            w();
    }
    void Discard()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mDetached.clear();
    }

private:
    std::mutex mMutex;
    std::atomic<int64_t> mClockMs{0};
    std::vector<std::function<void()>> mDetached;
};

// A preview pipeline whose n-th recorder start fails at track sync (0: none).
class NthStartFailingPipeline : public KTAVPipelinePreview {
public:
    using KTAVPipelinePreview::KTAVPipelinePreview;
    int failingStart = 0;
    KTAVResult UpdateTracksync() override
    {
        return ++mStarts == failingStart ? KTAVResult::ErrUnknown : KTAVPipelinePreview::UpdateTracksync();
    }

private:
    int mStarts = 0;
};

class KTAVPipelineRecordingControlTest : public KTAVPipelineRecordersTest {
protected:
    void SetUp() override
    {
        KTAVPipelineRecordersTest::SetUp();
        mManager->Init();
        ASSERT_TRUE(mManager->IsInitialized());
        mkdir(mFolder.Path("tmp").c_str(), 0755);
        SetManagerSettings([this](KTAVEngineSettings& settings) { settings.tmpFolder = mFolder.Path("tmp"); });
        mControl = std::make_unique<KTAVRecordingControl>(mManager);
        mControl->SetOperations(mOperations);
    }
    void TearDown() override
    {
        mOperations->Discard();
        if (mControl)
            mControl->RemoveRestartObservers();
        mControl.reset();
        if (mPipeline)
            mManager->RemovePipeline(mPipeline);
        mPipeline.reset();
        KTAVPipelineRecordersTest::TearDown();
    }

    // The preview pipeline, made the manager's.
    std::shared_ptr<NthStartFailingPipeline> MakePreview()
    {
        mPipeline = MakeRecordingPipeline<NthStartFailingPipeline>();
        mManager->AddPipeline(mPipeline);
        return mPipeline;
    }

    std::shared_ptr<FakeRecorder> RecorderOfClip(int32_t clipNumber)
    {
        for (const auto& recording : mPipeline->GetRecordings())
            if (recording.mFile.mClipNumber == clipNumber)
                return Recorder(mPipeline, recording.mMisc.mRecordingID);
        return nullptr;
    }

    std::shared_ptr<SteppedOperations> mOperations = std::make_shared<SteppedOperations>();
    std::unique_ptr<KTAVRecordingControl> mControl;
    std::shared_ptr<NthStartFailingPipeline> mPipeline;
};

} // namespace

// The manager's preview pipeline is a recording pipeline to recording control.
TEST_F(KTAVPipelineRecordingControlTest, ThePreviewPipelineServesRecordingControl)
{
    MakePreview();
    KTAVUnitPtr preview = mManager->GetPreviewPipeline();
    auto* recording = dynamic_cast<KTAVRecordingPipelineInterface*>(preview.get());
    ASSERT_NE(recording, nullptr);
    EXPECT_TRUE(recording->IsPipelineInitialized());
    EXPECT_FALSE(recording->GetMainRecordingFullPath(nullptr));
}

// A start builds the main recording and the main source's sub-track on the
// pipeline, the thumbnail comes from the pipeline's picture, and the stop
// takes both chains down again, leaving the pipeline as it was.
TEST_F(KTAVPipelineRecordingControlTest, StartAndStopBuildAndTakeDownThePipelinesChains)
{
    struct Case {
        const char* what;
        int32_t type;
        const char* mainName;
        const char* subPrefix;
        bool clipStartSet;
    };
    const Case cases[] = {
        {"ordinary recording", kOrdinaryRecording, "Recording_2024-03-05_14-03-09-0", "Subtrack_", false},
        {"replay-buffer recording", kTimeshiftRecording, "_Tidebank", "_Tidebank_Subtrack_", true},
    };
    auto pipeline = MakePreview();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetRecordingFileNameCounterForTesting();
        const PipelineSnapshot before = Snapshot(pipeline);

        KTAV_Recording::KTAVRecordingMetaData metadata;
        ASSERT_EQ(mControl->StartRecordingInternal({}, c.type, "Recording", metadata, false).GetCode(),
                  KTAVResult::Ok);
        ASSERT_EQ(pipeline->GetRecordings().size(), 2u);
        const auto main = RecorderOfClip(0);
        const auto sub = RecorderOfClip(1);
        ASSERT_TRUE(main && sub);
        EXPECT_EQ(main->Recorded(kKTAVPropRecordingFileName), c.mainName);
        EXPECT_EQ(sub->Recorded(kKTAVPropRecordingFileName).rfind(c.subPrefix, 0), 0u);
        EXPECT_EQ(sub->Recorded(kKTAVPropTrackSelection), "3");
        EXPECT_EQ(!main->Recorded(kKTAVPropClipStartTime).empty(), c.clipStartSet);
        EXPECT_EQ(mControl->GetCurrentRecordingFullPath(), main->GetStringProperty(kKTAVPropRecordingFullPath));
        EXPECT_EQ(mManager->GetTimeshiftState(), 1);
        KTAVUnitPtr video;
        KTAVUnitPtr audio;
        EXPECT_TRUE(pipeline->FindRecordingEncoders(pipeline->GetMainRecordingID(), &video, &audio));
        EXPECT_TRUE(video && audio);

        // The thumbnail: the pipeline's next picture, its path on the recorder.
        mOperations->RunDetachedWork();
        const std::string thumbnail = KTAVRecordingControl::GetRecordingThumbnailPath(
            main->GetStringProperty(kKTAVPropRecordingFullPath));
        EXPECT_EQ(main->Recorded(kKTAVPropRecordingThumbnailPath), thumbnail);

        mControl->StopRecordingInternal(std::string(), false, metadata, false);
        mOperations->RunDetachedWork();
        EXPECT_TRUE(Snapshot(pipeline) == before);
        EXPECT_TRUE(pipeline->GetStoppedRecordings().empty());
        EXPECT_TRUE(mControl->GetCurrentRecordingFullPath().empty());
        EXPECT_EQ(mManager->GetTimeshiftState(), 0);
    }
}

// A start whose main recorder or sub-track fails on the pipeline leaves no
// chain behind and the timeshift state as it was.
TEST_F(KTAVPipelineRecordingControlTest, AFailedStartLeavesNoChainOnThePipeline)
{
    struct Case {
        const char* what;
        int failingStart;
    };
    const Case cases[] = {{"main recorder", 1}, {"sub-track", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (mPipeline)
            mManager->RemovePipeline(mPipeline);
        auto pipeline = MakePreview();
        pipeline->failingStart = c.failingStart;
        const PipelineSnapshot before = Snapshot(pipeline);

        KTAV_Recording::KTAVRecordingMetaData metadata;
        EXPECT_EQ(mControl->StartRecordingInternal({}, kOrdinaryRecording, "Recording", metadata, false).GetCode(),
                  KTAVResult::ErrUnknown);
        EXPECT_TRUE(Snapshot(pipeline) == before);
        EXPECT_FALSE(pipeline->GetMainRecordingFullPath(nullptr));
        EXPECT_EQ(mManager->GetTimeshiftState(), 0);
        EXPECT_TRUE(mControl->GetCurrentRecordingFullPath().empty());
    }
}
