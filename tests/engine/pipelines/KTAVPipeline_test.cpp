/*
 * Drives a test pipeline through initialisation, state changes, settings and teardown, and checks
 * what that leaves in its processor, its child units and the manager's lists. The lifecycle
 * fixture registers factories for a test source and sink; a hook makes both units while the
 * pipeline initialises, and they write to one event log, so a test can compare the order in which
 * states reach them. The recording fixture adds encoder and recorder factories and a pipeline
 * already initialised to Paused, whose units are found by recording ID. A test that inspects the
 * processor after teardown takes its pointer beforehand, because the pipeline then returns none.
 * The manager is one instance shared by the tests, so its unit lists have to be empty again after
 * each pipeline.
 */
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/pipelines/KTAVProcessor.h"
#include "platform/posix/PosixThreadExtras.h"
#include "portable-core/files/NoxFile.h"
#include "tests/engine/pipelines/KTAVPipelineTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

// Tests on this fixture get a software GPU and the two unit types that MakeSourceAndSink asks for.
// The registrations are members, so they are in place before SetUp runs and last as long as the
// fixture.
class KTAVPipelineLifecycleTest : public KTAVPipelineTest {
protected:
    void SetUp() override
    {
        KTAVPipelineTest::SetUp();
        // MakePipeline attaches a GPU only when this environment exists. Without it a preview
        // pipeline fails to initialise with ErrNullPointer, as the "no GPU" case below shows.
        UseSoftwareGPU();
    }

    // Units a pipeline's subclass would make, as its children and in the
    // manager's lists, logging their state changes.
    KTAVTestPipeline::UnitsHook MakeSourceAndSink()
    {
        // The hook captures the fixture for its manager and log, so it must not run after the test
        // has ended. Its result goes back to the pipeline's initialisation: a source that cannot
        // be made skips the sink and the logging.
        return [this](KTAVTestPipeline& pipeline) {
            KTAVUnitPtr source;
            KTAVUnitPtr sink;
            // The 7 here and the 1 of the sink must match the types registered in mSources and
            // mSinks, or creation finds no factory.
            KTAVResult result = mManager->CreateSource({7, 1}, source, pipeline.GetSelfUnit(), true);
            if (result.Succeeded())
                result = mManager->CreateSink({1, 0, false, false}, sink, pipeline.GetSelfUnit(), true);
            if (result.Succeeded()) {
                // The casts are used unchecked and rely on the factories below making exactly
                // these classes. A factory changed to another class would give a null pointer
                // here.
                std::dynamic_pointer_cast<KTAVTestPullSource>(source)->SetEventLog(mLog);
                std::dynamic_pointer_cast<KTAVTestSink>(sink)->SetEventLog(mLog);
            }
            return result;
        };
    }

    // One log for both units, so that the order of events between source and sink can be compared,
    // not just the events of each.
    std::shared_ptr<KTAVTestEventLog> mLog = std::make_shared<KTAVTestEventLog>();
    KTAVScopedUnitType mSources = KTAVScopedUnitType::Source(7, [](KTAVSourceCreationDescriptor descriptor) {
        return std::shared_ptr<KTAVSource>(std::make_shared<KTAVTestPullSource>("Source", descriptor, 2, true, true));
    });
    KTAVScopedUnitType mSinks = KTAVScopedUnitType::Sink(1, [](const KTAVSinkCreationDescriptor& descriptor) {
        return std::shared_ptr<KTAVSink>(std::make_shared<KTAVTestSink>("Sink", 2, descriptor.sinkType));
    });
};

TEST_F(KTAVPipelineLifecycleTest, ANewPipelineHasNoProcessorAndMakesNoUnit)
{
    {
        // Built directly, since MakePipeline would attach the fixture's GPU. The GPU ID of -1
        // below is the value for a pipeline without one.
        auto pipeline = std::make_shared<KTAVTestPipeline>(KTAVPipelineTypePreview);
        EXPECT_EQ(pipeline->GetFriendlyName(), "KTAVPipeline");
        EXPECT_EQ(pipeline->GetUnitState(), KTAVUnitStateUninitialized);
        EXPECT_FALSE(pipeline->GetProcessor());
        EXPECT_EQ(pipeline->GetNumInputPins(), 0);
        EXPECT_EQ(pipeline->GetNumOutputPins(), 0);
        EXPECT_EQ(pipeline->GetIntProperty(kKTAVPropGPUID), -1);
        EXPECT_EQ(pipeline->GetStringProperty(kKTAVPropGPUName), "");
        EXPECT_FALSE(pipeline->GetBoolProperty(kKTAVPropHasWorkingSource));
        EXPECT_TRUE(pipeline->HasProperty("Common Observer"));
        EXPECT_TRUE(pipeline->IsPropertyReadOnly(kKTAVPropGPUID));
        EXPECT_EQ(pipeline->GetConfigurationQueueName(), "config.KTAVPipeline(type=1)");
        EXPECT_EQ(KTAVTestPipeline(KTAVPipelineTypePlayback).GetConfigurationQueueName(),
                  "config.KTAVPipeline(type=2)");
    }
    // Checked after the block, so it covers the destruction of both pipelines as well as their
    // construction.
    EXPECT_TRUE(mManager->GetAllUnits().empty());
}

TEST_F(KTAVPipelineLifecycleTest, GPUAccessorsRefuseEmptyPointers)
{
    auto pipeline = std::make_shared<KTAVTestPipeline>();
    std::shared_ptr<KTAVGPUInterface> gpu;
    // With no GPU set, a valid output pointer still gets ErrNullPointer; further down, a null
    // output pointer gets the same code although a GPU is set.
    EXPECT_EQ(pipeline->GetGPU(&gpu).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(pipeline->SetGPU(nullptr).GetCode(), KTAVResult::ErrNullPointer);
    ASSERT_EQ(pipeline->SetGPU(GPU()).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(pipeline->GetGPU(nullptr).GetCode(), KTAVResult::ErrNullPointer);
    ASSERT_EQ(pipeline->GetGPU(&gpu).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(gpu, GPU());
    // A refused null must not clear the GPU set before: the ID read next is still 0, not -1.
    EXPECT_EQ(pipeline->SetGPU(nullptr).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(pipeline->GetIntProperty(kKTAVPropGPUID), 0);
    EXPECT_EQ(pipeline->GetStringProperty(kKTAVPropGPUName), "Software GPU");
}

TEST_F(KTAVPipelineLifecycleTest, InitPipelineStayingPausedStartsTheProcessorPaused)
{
    auto pipeline = MakePipeline();
    pipeline->SetUnitsHook(MakeSourceAndSink());
    ASSERT_EQ(pipeline->InitPipeline(true).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(pipeline->GetInitPipelineUnitsCount(), 1);
    EXPECT_EQ(pipeline->GetUnitState(), KTAVUnitStatePaused);
    // This reference keeps the processor alive past Deinit, so that its stopped threads can still
    // be examined.
    std::shared_ptr<KTAVProcessor> processor = pipeline->GetProcessor();
    ASSERT_TRUE(processor);
    EXPECT_EQ(processor->GetFilterType(), 1);
    EXPECT_EQ(processor->GetFriendlyName(), "KTAVProcessor");
    EXPECT_TRUE(processor->IsDirectlyOwnedBy(pipeline));
    EXPECT_TRUE(IsRegistered(processor));
    EXPECT_EQ(processor->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_TRUE(processor->GetVideoThread().IsRunning());
    EXPECT_TRUE(processor->GetAudioThread().IsRunning());
    EXPECT_EQ(processor->GetVideoThread().GetName(), "KTAVProcessor::VideoThread");
    EXPECT_EQ(processor->GetAudioThread().GetName(), "KTAVProcessor::AudioThread");
    // The children only heard of nothing yet: the pipeline stored Paused alone.
    EXPECT_TRUE(mLog->Events().empty());

    pipeline->Deinit();
    EXPECT_EQ(pipeline->GetUnitState(), KTAVUnitStateUninitialized);
    EXPECT_FALSE(pipeline->GetProcessor());
    // There is no wait here because Deinit returns only after both clock threads have ended.
    EXPECT_FALSE(processor->GetVideoThread().IsRunning());
    EXPECT_FALSE(processor->GetAudioThread().IsRunning());
    EXPECT_TRUE(mManager->GetAllUnits().empty());
    EXPECT_TRUE(pipeline->GetChildUnits().empty());
}

TEST_F(KTAVPipelineLifecycleTest, InitPipelineAndInitEndRunningInTheUnitOrder)
{
    // InitPipeline(false) and Init must both end in Running with the same events, so each round
    // uses a new pipeline and an emptied log.
    for (bool useInit : {false, true}) {
        mLog->Clear();
        auto pipeline = MakePipeline();
        pipeline->SetUnitsHook(MakeSourceAndSink());
        // The second round chooses the encoder of the first again: OkNoDataChanged.
        const KTAVResult result = useInit ? pipeline->Init() : pipeline->InitPipeline(false);
        ASSERT_TRUE(result.Succeeded()) << result.GetCode();
        EXPECT_EQ(pipeline->GetUnitState(), KTAVUnitStateRunning);
        EXPECT_EQ(pipeline->GetProcessor()->GetUnitState(), KTAVUnitStateRunning);
        EXPECT_EQ(mLog->Events(), (std::vector<std::string>{"Source:Running", "Sink:Running"}));

        mLog->Clear();
        EXPECT_EQ(pipeline->SetUnitState(KTAVUnitStatePaused).GetCode(), KTAVResult::Ok);
        // Pausing goes the opposite way to starting: the source runs before the sink, and the sink
        // pauses before the source.
        EXPECT_EQ(mLog->Events(), (std::vector<std::string>{"Sink:Paused", "Source:Paused"}));
        EXPECT_EQ(pipeline->GetProcessor()->GetUnitState(), KTAVUnitStatePaused);
        pipeline->Deinit();
    }
}

TEST_F(KTAVPipelineLifecycleTest, FailedInitialisationLeavesNothingBehind)
{
    struct Case {
        const char* what;
        int32_t code;
    };
    // Each case fails for its own reason. "units" makes the real units and then reports an error,
    // so there is something to clean up; "processor" replaces the factory of filter type 1 with
    // none; "no GPU" leaves a preview pipeline without the device it needs to choose an encoder.
    const Case cases[] = {
        {"units", KTAVResult::ErrInvalidState},
        {"processor", KTAVResult::ErrUnknownUnit},
        {"no GPU", KTAVResult::ErrNullPointer},
    };
    for (const Case& c : cases) {
        // Lives for one round only, so the processor can be made again in the next case; otherwise
        // "no GPU" would end in ErrUnknownUnit instead of ErrNullPointer. Declared before the
        // pipeline, it is also destroyed after it.
        std::optional<KTAVScopedUnitType> noProcessor;
        std::shared_ptr<KTAVTestPipeline> pipeline;
        if (std::string(c.what) == "no GPU") {
            pipeline = std::make_shared<KTAVTestPipeline>(KTAVPipelineTypePreview);
        } else {
            pipeline = MakePipeline();
        }
        // Capturing the case by reference is fine because the pipeline holding the hook ends with
        // the same round.
        pipeline->SetUnitsHook([&](KTAVTestPipeline& p) {
            KTAVResult made = MakeSourceAndSink()(p);
            return std::string(c.what) == "units" ? KTAVResult(KTAVResult::ErrInvalidState) : made;
        });
        // This has to come before InitPipeline, which is where the processor is created.
        if (std::string(c.what) == "processor")
            noProcessor.emplace(KTAVScopedUnitType::Filter(1, nullptr));
        EXPECT_EQ(pipeline->InitPipeline(false).GetCode(), c.code) << c.what;
        EXPECT_EQ(pipeline->GetUnitState(), KTAVUnitStateUninitialized) << c.what;
        EXPECT_FALSE(pipeline->GetProcessor()) << c.what;
        EXPECT_TRUE(pipeline->GetChildUnits().empty()) << c.what;
        EXPECT_TRUE(mManager->GetAllUnits().empty()) << c.what;
        // Nothing was chosen or saved.
        EXPECT_FALSE(NoxFile_Exists(SettingsPath())) << c.what;
    }
}

TEST_F(KTAVPipelineLifecycleTest, PlaybackPipelineChoosesNoEncoder)
{
    auto pipeline = std::make_shared<KTAVTestPipeline>(KTAVPipelineTypePlayback);
    // Without a GPU a preview pipeline could not choose; a playback pipeline does not try.
    ASSERT_EQ(pipeline->InitPipeline(true).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(pipeline->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_FALSE(NoxFile_Exists(SettingsPath()));
    pipeline->Deinit();
}

TEST_F(KTAVPipelineLifecycleTest, StateChangesAcceptOnlyPausedAndRunning)
{
    auto pipeline = MakePipeline();
    // Before initialisation even an acceptable state is refused, with a code of its own.
    EXPECT_EQ(pipeline->SetUnitState(KTAVUnitStateRunning).GetCode(), KTAVResult::ErrNotInitialized);
    ASSERT_EQ(pipeline->InitPipeline(true).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(pipeline->SetUnitState(KTAVUnitStateUninitialized).GetCode(), KTAVResult::ErrUnknown);
    EXPECT_EQ(pipeline->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_EQ(pipeline->SetUnitState(KTAVUnitStateRunning).GetCode(), KTAVResult::Ok);
    // Setting the current state again is a success, but a caller comparing with Ok alone would
    // take it for a failure.
    EXPECT_EQ(pipeline->SetUnitState(KTAVUnitStateRunning).GetCode(), KTAVResult::OkNoDataChanged);
    // The cast gives a value outside the accepted states. It is refused like Uninitialized, and
    // the pipeline stays in Running.
    EXPECT_EQ(pipeline->SetUnitState(static_cast<KTAVUnitState>(3)).GetCode(), KTAVResult::ErrUnknown);
    EXPECT_EQ(pipeline->GetUnitState(), KTAVUnitStateRunning);
    pipeline->Deinit();
}

// A recording's encoders and recorder sink, made the way the chain
// builders make them: owned by the pipeline, looked up by the recording ID.
class KTAVPipelineRecordingTest : public KTAVPipelineLifecycleTest {
protected:
    // Any kind other than "video" and "aac" makes a recorder sink. The unit belongs to mPipeline,
    // so it also gets state changes as an ordinary child.
    KTAVUnitPtr MakeRecordingUnit(const std::string& kind, const std::string& recordingID)
    {
        KTAVUnitPtr unit;
        KTAVResult result(KTAVResult::ErrUnknown);
        if (kind == "video")
            result = mManager->CreateVideoEncoder(MakeSelector(), unit, mPipeline, true, 0);
        else if (kind == "aac")
            result = mManager->CreateFilter({7, false}, unit, mPipeline, true);
        else
            result = mManager->CreateSink({2, 0, false, false}, unit, mPipeline, true);
        // EXPECT is used because gtest's ASSERT macros work only in functions returning void.
        EXPECT_TRUE(result.Succeeded()) << kind;
        // The lookup name is what ties a unit to its recording; SetRecordingUnitsState finds units
        // by it.
        unit->SetLookupName(recordingID);
        // The log is set through the concrete test class, so each one is tried in turn. A unit
        // matching none of them would simply log nothing.
        if (auto logged = std::dynamic_pointer_cast<KTAVTestUnitBase<KTAVFilter>>(unit))
            logged->SetEventLog(mLog);
        else if (auto encoder = std::dynamic_pointer_cast<KTAVTestVideoEncoder>(unit))
            encoder->SetEventLog(mLog);
        else if (auto sink = std::dynamic_pointer_cast<KTAVTestSink>(unit))
            sink->SetEventLog(mLog);
        return unit;
    }
    static KTAVVideoEncoderSelector MakeSelector()
    {
        KTAVVideoEncoderSelector selector;
        // Matches the type registered in mEncoders, and shows up in the log as "Encoder 1".
        selector.mEncoderType = 1;
        return selector;
    }
    void SetUp() override
    {
        KTAVPipelineLifecycleTest::SetUp();
        // The base SetUp must come first, as it creates the GPU that MakePipeline attaches. No
        // units hook is set, so the log holds only events of the recording's units.
        mPipeline = MakePipeline();
        ASSERT_EQ(mPipeline->InitPipeline(true).GetCode(), KTAVResult::Ok);
        // Set after InitPipeline, since a preview pipeline chooses an encoder during
        // initialisation. The type is that of the encoders made by MakeRecordingUnit.
        mPipeline->SetActiveEncoderType(1);
    }
    void TearDown() override
    {
        // The pipeline has to go before the base TearDown puts the settings back and drops the GPU
        // environment.
        mPipeline.reset();
        KTAVPipelineLifecycleTest::TearDown();
    }

    KTAVScopedUnitType mEncoders = KTAVScopedUnitType::VideoEncoder(
        1, [](const KTAVFilterCreationDescriptor& descriptor, uint8_t flag) {
            return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVTestVideoEncoder>(descriptor, 1, flag));
        });
    // Sources, sinks and filters are numbered separately, so filter 7 does not clash with the
    // source type 7 of the base fixture.
    KTAVScopedUnitType mAAC = KTAVScopedUnitType::Filter(7, [](const KTAVFilterCreationDescriptor& descriptor) {
        return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVTestFilter>("AAC", descriptor.filterType));
    });
    KTAVScopedUnitType mRecorders = KTAVScopedUnitType::Sink(2, [](const KTAVSinkCreationDescriptor& descriptor) {
        return std::shared_ptr<KTAVSink>(std::make_shared<KTAVTestSink>("Recorder", 2, descriptor.sinkType));
    });
    std::shared_ptr<KTAVTestPipeline> mPipeline;
};

TEST_F(KTAVPipelineRecordingTest, RecordingUnitsFollowEveryStateChange)
{
    MakeRecordingUnit("video", "REC-1");
    MakeRecordingUnit("aac", "REC-1");
    MakeRecordingUnit("recorder", "REC-1");
    // From here SetUnitState on the pipeline also reaches the units named REC-1. Three units, each
    // set twice, give the six events expected below.
    mPipeline->AddRecording("REC-1");
    mLog->Clear();
    ASSERT_EQ(mPipeline->SetUnitState(KTAVUnitStateRunning).GetCode(), KTAVResult::Ok);
    // Once as the pipeline's children, once as the recording's units.
    const std::vector<std::string> running = {"Recorder:Running", "Encoder 1:Running", "AAC:Running",
                                              "Encoder 1:Running", "AAC:Running", "Recorder:Running"};
    // The two passes differ in order: among the children the recorder comes before the encoders,
    // although it was made last, while the recording's pass sets it after them.
    EXPECT_EQ(mLog->Events(), running);

    // Running again changes no state, but the recording's units are set again.
    mLog->Clear();
    EXPECT_EQ(mPipeline->SetUnitState(KTAVUnitStateRunning).GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(mLog->Events(),
              (std::vector<std::string>{"Encoder 1:Running", "AAC:Running", "Recorder:Running"}));
}

TEST_F(KTAVPipelineRecordingTest, RecordingUnitsNeedAnEncoderAndTheRecorder)
{
    // With neither encoder nor recorder the answer is ErrEncoder, so the missing encoder is
    // reported ahead of the missing sink.
    EXPECT_EQ(mPipeline->SetRecordingUnitsState("REC-1", KTAVUnitStateRunning).GetCode(), KTAVResult::ErrEncoder);

    // Encoders without their recorder sink: nothing is set.
    KTAVUnitPtr video = MakeRecordingUnit("video", "REC-1");
    KTAVUnitPtr aac = MakeRecordingUnit("aac", "REC-1");
    mLog->Clear();
    // The recorder must be found before any unit is changed, or the encoders would be left running
    // with nothing to write to. The empty log and the video encoder still in Paused show that.
    EXPECT_EQ(mPipeline->SetRecordingUnitsState("REC-1", KTAVUnitStateRunning).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_TRUE(mLog->Events().empty());
    EXPECT_EQ(video->GetUnitState(), KTAVUnitStatePaused);

    // Another recording's sink does not count.
    MakeRecordingUnit("recorder", "REC-2");
    EXPECT_EQ(mPipeline->SetRecordingUnitsState("REC-1", KTAVUnitStateRunning).GetCode(), KTAVResult::ErrNotFound);

    MakeRecordingUnit("recorder", "REC-1");
    mLog->Clear();
    // The ID alone is enough here: the recording was not announced with AddRecording.
    EXPECT_EQ(mPipeline->SetRecordingUnitsState("REC-1", KTAVUnitStateRunning).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mLog->Events(),
              (std::vector<std::string>{"Encoder 1:Running", "AAC:Running", "Recorder:Running"}));
    // A state other than Paused or Running sets nothing.
    mLog->Clear();
    EXPECT_EQ(mPipeline->SetRecordingUnitsState("REC-1", KTAVUnitStateUninitialized).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(mLog->Events().empty());
}

TEST_F(KTAVPipelineRecordingTest, OnlyAnAACEncoderIsEnough)
{
    MakeRecordingUnit("aac", "REC-3");
    MakeRecordingUnit("recorder", "REC-3");
    mLog->Clear();
    EXPECT_EQ(mPipeline->SetRecordingUnitsState("REC-3", KTAVUnitStatePaused).GetCode(), KTAVResult::Ok);
    // The recording's pass keeps encoder before recorder for Paused too, unlike the children's
    // pass, which reverses its order when pausing.
    EXPECT_EQ(mLog->Events(), (std::vector<std::string>{"AAC:Paused", "Recorder:Paused"}));
}

TEST_F(KTAVPipelineLifecycleTest, DestroyingAnInitialisedPipelineDeinitialisesIt)
{
    std::shared_ptr<KTAVProcessor> processor;
    // Stays -1 until the thread has reported its ID.
    int videoThread = -1;
    {
        auto pipeline = MakePipeline();
        pipeline->SetUnitsHook(MakeSourceAndSink());
        ASSERT_EQ(pipeline->InitPipeline(false).GetCode(), KTAVResult::Ok);
        processor = pipeline->GetProcessor();
        // The thread may not have an ID yet when InitPipeline returns, so this polls in steps of 1
        // ms, 10000 at most, which is at least ten seconds before giving up.
        for (int i = 0; i < 10000 && videoThread < 0; ++i) {
            videoThread = processor->GetVideoThread().GetThreadID();
            if (videoThread < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GE(videoThread, 0);
        ASSERT_FALSE(mManager->GetAllUnits().empty());
    }
    // A video tick holds the pipeline while it asks for the pipeline's rate:
    // when that hold is the last one, the pipeline ends on the clock's thread
    // as the tick lets go, and that thread then ends.
    for (int i = 0; i < 30000 && PosixIsThreadAlive(videoThread); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The wait ahead of this check matters for the ones below as well: the pipeline may be
    // destroyed on the video thread, after this thread has already left the block.
    EXPECT_FALSE(PosixIsThreadAlive(videoThread));
    EXPECT_FALSE(processor->IsInitialized());
    EXPECT_FALSE(processor->GetVideoThread().IsRunning());
    EXPECT_FALSE(processor->GetAudioThread().IsRunning());
    EXPECT_TRUE(mManager->GetAllUnits().empty());
}

TEST_F(KTAVPipelineLifecycleTest, ProcessorRecordingFormatIsThePipelinesActiveConfiguration)
{
    auto pipeline = MakePipeline();
    ASSERT_EQ(pipeline->InitPipeline(true).GetCode(), KTAVResult::Ok);
    std::shared_ptr<KTAVProcessor> processor = pipeline->GetProcessor();
    EXPECT_EQ(processor->GetSizeProperty("Recording Size"), (KTCSizeInteger{1920, 1080}));
    EXPECT_EQ(processor->GetDoubleProperty("Recording Framerate"), 60.0);
    // Written straight into the encoder state, with no notification. The processor must therefore
    // ask the pipeline at each read; a size cached at initialisation would still be 1920 by 1080.
    pipeline->GetEncoderState().mActiveConfiguration.mWidth = 1280;
    pipeline->GetEncoderState().mActiveConfiguration.mHeight = 720;
    pipeline->GetEncoderState().mActiveConfiguration.mFramerateFps = 30.0;
    EXPECT_EQ(processor->GetSizeProperty("Recording Size"), (KTCSizeInteger{1280, 720}));
    EXPECT_EQ(processor->GetDoubleProperty("Recording Framerate"), 30.0);
    pipeline->Deinit();
}

TEST_F(KTAVPipelineLifecycleTest, SettingsArriveByNotificationAndByApplication)
{
    auto pipeline = MakePipeline();
    KTAVEngineSettings settings = pipeline->GetSettings();
    settings.maxPreviewFramerateFps = 30.0;
    // The pipeline is not initialised here, and the new rate can be read as soon as the call
    // returns, so both ways of passing settings work at once and without a processor.
    pipeline->NotifySettingsChanged(settings);
    EXPECT_EQ(pipeline->GetSettings().maxPreviewFramerateFps, 30.0);
    EXPECT_EQ(pipeline->GetApplyCount(), 1);
    settings.maxPreviewFramerateFps = 25.0;
    pipeline->ApplyConfiguration(settings);
    EXPECT_EQ(pipeline->GetSettings().maxPreviewFramerateFps, 25.0);
}

} // namespace
