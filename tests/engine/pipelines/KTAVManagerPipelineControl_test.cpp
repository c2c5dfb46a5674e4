// The engine manager's pipeline control over real preview pipelines: start,
// registration, settings listening, the NDI output, stop and restart, and
// the release of units.

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/settings/KTAVSourceSelector.h"
#include "engine/units/KTAVSink.h"
#include "tests/engine/manager/KTAVTimeshiftTest.h"
#include "tests/engine/pipelines/KTAVPipelinePreviewTest.h"
#include "tests/support/KTAVTestNDISink.h"

#include <gtest/gtest.h>

namespace {

// Bits for the third argument of InitPipeline, which comes back as outputSinks in the pipeline's
// parameters.
constexpr int32_t kNDIBit = 1;
constexpr int32_t kCorvaneBit = 2;
constexpr int32_t kUnknownSourceType = 77;

} // namespace

// Fixture whose manager builds real KTAVPipelinePreview objects: InitPipeline goes through the
// factory that SetUp installs, so that has to happen before a test starts a pipeline.
class KTAVManagerPipelineControlTest : public KTAVPipelinePreviewTest {
protected:
    void SetUp() override
    {
        KTAVPipelinePreviewTest::SetUp();
        mManager->SetPreviewPipelineFactory([](const KTAVPipelinePreviewParams& parameters) -> KTAVUnitPtr {
            return std::make_shared<KTAVPipelinePreview>(parameters);
        });
    }

    void TearDown() override
    {
        // Whatever a test left running.
        KTAVUnitPtr pipeline;
        // GetPipeline hands out one pipeline at a time, so a test that started two needs two
        // rounds. The loop ends because StopAndRemovePipeline takes the pipeline out of the
        // manager.
        while ((pipeline = mManager->GetPipeline(KTAVPipelineTypePreview)))
            mManager->StopAndRemovePipeline(pipeline);
        mManager->SetPreviewPipelineFactory(nullptr);
        KTAVPipelinePreviewTest::TearDown();
    }

    // Null both when no preview pipeline is registered and when the registered one is of another
    // class, so tests assert the result before they use it.
    std::shared_ptr<KTAVPipelinePreview> Preview()
    {
        return std::dynamic_pointer_cast<KTAVPipelinePreview>(mManager->GetPipeline(KTAVPipelineTypePreview));
    }

    // Counts by interface, not by type number: sources and sinks are in GetAllUnits too but fail
    // the cast, so a preview with a source and an NDI sink still counts as 1.
    size_t PipelineCount()
    {
        size_t count = 0;
        for (const KTAVUnitPtr& unit : mManager->GetAllUnits())
            count += dynamic_cast<KTAVPipelineInterface*>(unit.get()) != nullptr ? 1 : 0;
        return count;
    }

    // The full text of the table with no units in it, without a newline at the end. Tests compare
    // it whole, so a single unit left registered makes them fail.
    static std::string EmptyTable()
    {
        const std::string rule(40, '=');
        return rule + "\n0 ACTIVE UNITS\n" + rule;
    }
};

TEST_F(KTAVManagerPipelineControlTest, StartsListensFeedsTheNDISinkAndStops)
{
    // The output mask is 0, so the pipeline starts without an NDI sink and the one found further
    // down can only come from StartNDIOutput.
    ASSERT_TRUE(mManager->InitPipeline(0, false, 0, kCaptureSourceType).Succeeded());
    auto preview = Preview();
    ASSERT_TRUE(preview);
    EXPECT_EQ(PipelineCount(), 1u);
    EXPECT_EQ(preview->GetFriendlyName(), "KTAVPipelinePreview");
    EXPECT_EQ(preview->GetUnitState(), KTAVUnitStateRunning);
    EXPECT_EQ(mManager->GetPreviewPipelineID(), preview->GetObjectID());
    EXPECT_TRUE(FindSource<KTAVSource>(kCaptureSourceType, 1, preview));

    // A settings listener: a change reaches the pipeline.
    SetManagerSettings([](KTAVEngineSettings& settings) { settings.maxPreviewFramerateFps = 30.0; });
    EXPECT_DOUBLE_EQ(preview->GetSettings().maxPreviewFramerateFps, 30.0);

    EXPECT_FALSE(mManager->IsNDIOutputActive());
    mManager->StartNDIOutput();
    EXPECT_TRUE(mManager->IsNDIOutputActive());
    EXPECT_TRUE(FindSink<KTAVTestNDISink>(8, preview));
    mManager->StopNDIOutput();
    EXPECT_FALSE(mManager->IsNDIOutputActive());
    // Looks for the base class, not KTAVTestNDISink, so a type 8 sink of whatever class would be
    // found.
    EXPECT_FALSE(FindSink<KTAVSink>(8, preview));

    mManager->StopPreviewPipeline();
    EXPECT_FALSE(mManager->GetPipeline(KTAVPipelineTypePreview));
    EXPECT_EQ(mManager->GetPreviewPipelineID(), "");
    EXPECT_EQ(mManager->GetActiveUnitsTable(false), EmptyTable());
    // No longer a listener: a change leaves the stopped pipeline alone.
    SetManagerSettings([](KTAVEngineSettings& settings) { settings.maxPreviewFramerateFps = 50.0; });
    // The local pointer keeps the stopped pipeline alive, which lets the test read its settings:
    // still 30 from the first change, not 50.
    EXPECT_DOUBLE_EQ(preview->GetSettings().maxPreviewFramerateFps, 30.0);
}

TEST_F(KTAVManagerPipelineControlTest, AFailedStartRegistersNothingAndIsReported)
{
    const KTAVResult result = mManager->InitPipeline(0, false, 0, kUnknownSourceType);
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(PipelineCount(), 0u);
    EXPECT_EQ(mManager->GetActiveUnitsTable(false), EmptyTable());

    // Without a preview pipeline the outputs and the stop do nothing.
    mManager->StartNDIOutput();
    EXPECT_FALSE(mManager->IsNDIOutputActive());
    mManager->StopNDIOutput();
    mManager->StopPreviewPipeline();
    // The same empty table as before the calls shows that neither the output nor the stop
    // registered a unit on the way.
    EXPECT_EQ(mManager->GetActiveUnitsTable(false), EmptyTable());
}

TEST_F(KTAVManagerPipelineControlTest, ASecondStartRegistersASecondPipelineBehindTheFirst)
{
    ASSERT_TRUE(mManager->InitPipeline(0, false, 0, 0).Succeeded());
    const KTAVUnitPtr first = mManager->GetPipeline(KTAVPipelineTypePreview);
    ASSERT_TRUE(mManager->InitPipeline(0, false, 0, 0).Succeeded());
    EXPECT_EQ(PipelineCount(), 2u);
    // With two pipelines of one type the lookup answers the one registered first. The second
    // becomes reachable only when the first is removed, which TearDown's loop relies on.
    EXPECT_EQ(mManager->GetPipeline(KTAVPipelineTypePreview), first);
    EXPECT_FALSE(mManager->GetPipeline(KTAVPipelineTypePlayback));
}

TEST_F(KTAVManagerPipelineControlTest, StopAndRestartMakeAnEqualPreviewPipeline)
{
    // The arguments are the preview target, the caller flag, the output mask and the main source
    // type. All of them are nonzero here, so a value lost between stop and restart shows up as 0
    // or false in the checks at the end.
    ASSERT_TRUE(mManager->InitPipeline(7, true, kNDIBit, kCaptureSourceType).Succeeded());
    const KTAVUnitPtr before = mManager->GetPipeline(KTAVPipelineTypePreview);
    // Added as an ordinary pipeline and never set as the timeshift. StopCurrentPipelines removes
    // it as well, yet mTimeshiftStopped stays false.
    auto other = MakePipeline(KTAVPipelineTypePlayback);
    mManager->AddPipeline(other);

    mManager->StopCurrentPipelines();
    EXPECT_EQ(PipelineCount(), 0u);
    EXPECT_EQ(other->GetUnitState(), KTAVUnitStateUninitialized);
    const KTAVPipelineRestartInfo& info = mManager->GetRestartInfo();
    EXPECT_TRUE(info.mPreviewStopped);
    EXPECT_FALSE(info.mTimeshiftStopped);

    mManager->RestartCurrentPipelines();
    auto after = Preview();
    ASSERT_TRUE(after);
    // The test still holds the old pipeline, so the new one cannot have been given its address and
    // the comparison really tells two objects apart.
    EXPECT_NE(after, before);
    // Only the preview comes back; the playback pipeline that was stopped with it is not
    // restarted.
    EXPECT_EQ(PipelineCount(), 1u);
    EXPECT_EQ(after->GetUnitState(), KTAVUnitStateRunning);
    const KTAVPipelinePreviewParams parameters = after->GetParams();
    EXPECT_TRUE(parameters.createPreviewSink);
    EXPECT_EQ(parameters.previewTarget, 7u);
    EXPECT_TRUE(parameters.callerFlag);
    EXPECT_FALSE(parameters.keepRecordingEncoders);
    EXPECT_EQ(parameters.outputSinks, kNDIBit);
    EXPECT_EQ(parameters.mainSourceType, kCaptureSourceType);
    // The record's bit 0 made the NDI sink with the pipeline.
    EXPECT_TRUE(mManager->IsNDIOutputActive());
}

TEST_F(KTAVManagerPipelineControlTest, StopCurrentPipelinesStopsTheTimeshiftAndRestartStartsIt)
{
    KTAVTimeshiftTestRecording recording;
    KTAVRecordingControlInterface* previous = KTAVRecordingControlInterface::Install(&recording);
    auto timeshift = MakePipeline(KTAVPipelineTypePlayback);
    mManager->AddPipeline(timeshift);
    KTAVManagerTesting::SetTimeshiftPipeline(timeshift);
    // The timeshift is put in place by hand, pipeline and state both, so that the stop has one to
    // find. The state then goes from 2 to 0.
    KTAVManagerTesting::SetTimeshiftState(2);

    mManager->StopCurrentPipelines();
    EXPECT_FALSE(mManager->GetRestartInfo().mPreviewStopped);
    EXPECT_TRUE(mManager->GetRestartInfo().mTimeshiftStopped);
    EXPECT_EQ(mManager->GetTimeshiftState(), 0);
    // Compares the whole list, so the stop has to make this one call and no other.
    EXPECT_EQ(recording.Calls(), std::vector<std::string>{"StopTimeshiftRecording:trim"});
    mManager->RemovePipeline(timeshift);

    // The restart starts the timeshift again on the preview pipeline that
    // runs by then: its recording starts.
    ASSERT_TRUE(mManager->InitPipeline(0, false, 0, kCaptureSourceType).Succeeded());
    // Drops the stop's entry and whatever the start above added, so the search below sees only
    // calls made by the restart.
    recording.ClearCalls();
    mManager->RestartCurrentPipelines();
    const std::vector<std::string> calls = recording.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "StartTimeshiftRecording"), calls.end());
    KTAVRecordingControlInterface::Install(previous);
}

TEST_F(KTAVManagerPipelineControlTest, OutputSinkAvailabilityLeavesNoSinkBehind)
{
    // Taken as a baseline because the fixture may have units of its own: the checks need equal
    // sizes, not zero.
    const size_t before = mManager->GetAllUnits().size();
    EXPECT_TRUE(mManager->IsNDISinkAvailable());
    EXPECT_EQ(mManager->GetAllUnits().size(), before);
    // No unit of type 9 exists here.
    EXPECT_FALSE(mManager->IsCorvaneSinkAvailable());
    EXPECT_EQ(mManager->GetAllUnits().size(), before);
}

TEST_F(KTAVManagerPipelineControlTest, TheTypeNineOutputIsNeverActiveHere)
{
    // The mask asks for the type 9 sink, which cannot be made here, and the start still succeeds:
    // a missing output sink does not fail the pipeline.
    ASSERT_TRUE(mManager->InitPipeline(0, false, kCorvaneBit, 0).Succeeded());
    mManager->StartCorvaneOutput("no-signal.png", "no-source.png", true);
    EXPECT_FALSE(mManager->IsCorvaneOutputActive());
    mManager->StopCorvaneOutput();
    EXPECT_FALSE(mManager->IsCorvaneOutputActive());
}

TEST_F(KTAVManagerPipelineControlTest, ReleaseUnitAnswersNotFoundOnceAUnitIsGone)
{
    ASSERT_TRUE(mManager->InitPipeline(0, false, kNDIBit, 0).Succeeded());
    auto preview = Preview();
    auto sink = FindSink<KTAVSink>(8, preview);
    ASSERT_TRUE(sink);
    // The first release takes the sink out of the manager, so the second finds nothing and says so
    // with a result code. The local pointer keeps the object valid for both calls.
    EXPECT_EQ(mManager->ReleaseUnit(sink).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mManager->ReleaseUnit(sink).GetCode(), KTAVResult::ErrNotFound);
    // The owner's children lose it as well.
    for (const KTAVUnitPtr& child : preview->GetChildUnits())
        EXPECT_NE(child, sink);
    // Pipelines leave through RemovePipeline only.
    EXPECT_EQ(mManager->ReleaseUnit(preview).GetCode(), KTAVResult::ErrNotFound);
    // The sink is no longer in the manager or among the preview's children, so the test, which
    // still holds it, shuts it down itself.
    sink->Deinit();
}

namespace {

constexpr int32_t kStandbyDeviceType = 9;

// The main capture device whose own unit can stand by: its "Device Name"
// and every standby request the manager hands it.
class KTAVStandbyTestSource final : public KTAVTestUnitBase<KTAVSource> {
public:
    explicit KTAVStandbyTestSource(std::string deviceName)
        : KTAVTestUnitBase<KTAVSource>("Standby device", GetPropertyList(),
                                       KTAVSourceCreationDescriptor{kStandbyDeviceType, 1}, 1),
          mDeviceName(std::move(deviceName))
    {
    }

    bool HasVideo() const override { return true; }
    bool HasAudio() const override { return false; }
    std::string GetDeviceName() const { return mDeviceName; }
    // Keeps repeated equal requests as separate entries, so a test can check the number and order
    // of calls and not just the last state.
    void SetVideoDecoderStandby(bool standby) override { mStandbyCalls.push_back(standby); }
    void RecreateVideoDecoder() override { ++mRecreated; }

    // Extends the property list of KTAVSource with a read-only device name, through which the name
    // can be read without knowing this class. The map is built once, on the first call, and shared
    // by all instances. The function is static because the constructor calls it before the members
    // exist.
    static const KVCMap* GetPropertyList()
    {
        using S = KTAVStandbyTestSource;
        static const KVCMap* map = KVCMapBuilder<S>(KTAVSource::GetPropertyList())
                                       .String(kKTAVPropDeviceName, KVCPropertyAccessReadOnly, nullptr, &S::GetDeviceName)
                                       .Build();
        return map;
    }

    const std::string mDeviceName;
    std::vector<bool> mStandbyCalls;
    int mRecreated = 0;
};

} // namespace

class KTAVManagerDeviceStandbyTest : public KTAVManagerPipelineControlTest {
protected:
    // Registers the device with the manager alone, without a pipeline, and remembers it so that
    // TearDown can release it.
    std::shared_ptr<KTAVStandbyTestSource> AddDevice(const std::string& name)
    {
        auto device = std::make_shared<KTAVStandbyTestSource>(name);
        mManager->RegisterUnit(device);
        mDevices.push_back(device);
        return device;
    }

    void TearDown() override
    {
        // Devices go first, while the manager is still set up; the base class then stops the
        // pipelines and tears down the rest.
        for (const auto& device : mDevices)
            mManager->ReleaseUnit(device);
        KTAVManagerPipelineControlTest::TearDown();
    }

    std::vector<std::shared_ptr<KTAVStandbyTestSource>> mDevices;
};

TEST_F(KTAVManagerDeviceStandbyTest, TheDeviceStandsByOnlyWhileNoOutputSinkIsAttached)
{
    auto device = AddDevice("Lumicap Osprey S+ 4K");
    ASSERT_TRUE(mManager->InitPipeline(0, false, 0, 0).Succeeded());

    mManager->UpdateDeviceStandby(true, true);
    EXPECT_TRUE(mManager->GetDeviceStandbyRequested());
    // StartNDIOutput wakes the device before the sink comes.
    mManager->StartNDIOutput();
    // With the NDI sink attached a standby request keeps the unit running.
    mManager->UpdateDeviceStandby(true, false);
    // StopNDIOutput brings the remembered request back once the sink is gone.
    mManager->StopNDIOutput();
    // Traced call by call: the first request gives true, StartNDIOutput false, the request made
    // with the sink attached false although it asks for true, and StopNDIOutput true again.
    EXPECT_EQ(device->mStandbyCalls, (std::vector<bool>{true, false, false, true}));
    EXPECT_TRUE(mManager->GetDeviceStandbyRequested());

    mManager->RecreateDeviceUnit();
    EXPECT_EQ(device->mRecreated, 1);
}

TEST_F(KTAVManagerDeviceStandbyTest, OtherDevicesAndNoDeviceLeaveTheRequestAlone)
{
    // The request is remembered only when a matching device is registered: the same call that sets
    // the flag in the test above leaves it false here.
    mManager->UpdateDeviceStandby(true, true);
    EXPECT_FALSE(mManager->GetDeviceStandbyRequested());
    // The model text is matched case-sensitively.
    auto device = AddDevice("Lumicap Osprey s+");
    mManager->UpdateDeviceStandby(true, true);
    mManager->RecreateDeviceUnit();
    EXPECT_FALSE(mManager->GetDeviceStandbyRequested());
    EXPECT_TRUE(device->mStandbyCalls.empty());
    EXPECT_EQ(device->mRecreated, 0);
}

// Fixture with two running pipelines, a preview and a playback one. The playback pipeline is not
// yet known to the manager as the timeshift; a test sets it when it wants to, and can so check the
// behaviour before and after.
class KTAVManagerOutputSinkTest : public KTAVManagerPipelineControlTest {
protected:
    void SetUp() override
    {
        KTAVManagerPipelineControlTest::SetUp();
        // Started with no output bits, so neither pipeline has an output sink when a test begins.
        ASSERT_TRUE(mManager->InitPipeline(0, false, 0, kCaptureSourceType).Succeeded());
        mPreview = Preview();
        mTimeshift = MakePipeline(KTAVPipelineTypePlayback);
        mManager->RegisterUnit(mTimeshift);
        ASSERT_TRUE(mTimeshift->InitPipeline(false).Succeeded());
    }

    void TearDown() override
    {
        // Cleared before the pipeline is stopped and removed, so the manager does not go on
        // pointing at a timeshift that is gone. Tests that never set one are not affected.
        KTAVManagerTesting::SetTimeshiftPipeline(nullptr);
        KTAVUnitPtr timeshift = mTimeshift;
        mManager->StopAndRemovePipeline(timeshift);
        mTimeshift.reset();
        // Lets go of the fixture's reference before the base class stops and removes the preview
        // pipeline.
        mPreview.reset();
        KTAVManagerPipelineControlTest::TearDown();
    }

    // Makes sinks of type 9 available, which they are not in the parent fixture's own tests. As a
    // member it is in place before SetUp and lasts until after TearDown.
    KTAVScopedUnitType mCorvaneSink = KTAVScopedUnitType::RecordingSink(9);
    std::shared_ptr<KTAVPipelinePreview> mPreview;
    std::shared_ptr<KTAVTestPipeline> mTimeshift;
};

TEST_F(KTAVManagerOutputSinkTest, SinksMoveToTheTimeshiftAndBackWithoutStopping)
{
    mManager->StartNDIOutput();
    auto sink = FindSink<KTAVSink>(8, mPreview);
    ASSERT_TRUE(sink);

    // Without a timeshift pipeline nothing moves.
    mManager->MoveOutputSinkToTimeshift(false);
    EXPECT_TRUE(mPreview->HasNDISink());

    KTAVManagerTesting::SetTimeshiftPipeline(mTimeshift);
    // The wanted sink is not on the source: both stay as they are.
    mManager->MoveOutputSinkToPreview(false);
    EXPECT_TRUE(mPreview->HasNDISink());
    EXPECT_FALSE(mTimeshift->HasNDISink());

    // The argument picks the sink: false moves the NDI sink, true the type 9 sink, as in the next
    // test.
    mManager->MoveOutputSinkToTimeshift(false);
    EXPECT_FALSE(mPreview->HasNDISink());
    EXPECT_TRUE(mTimeshift->HasNDISink());
    // The same pointer, with the new owner and the running state, shows that the sink itself was
    // handed over and not replaced by a new one.
    EXPECT_EQ(FindSink<KTAVSink>(8, mTimeshift), sink);
    EXPECT_EQ(sink->GetOwner(), mTimeshift);
    EXPECT_EQ(sink->GetUnitState(), KTAVUnitStateRunning);
    // Only the preview pipeline's NDI sink counts as the NDI output.
    EXPECT_FALSE(mManager->IsNDIOutputActive());

    mManager->MoveOutputSinkToPreview(false);
    EXPECT_TRUE(mManager->IsNDIOutputActive());
    EXPECT_EQ(FindSink<KTAVSink>(8, mPreview), sink);
    EXPECT_EQ(sink->GetUnitState(), KTAVUnitStateRunning);
}

TEST_F(KTAVManagerOutputSinkTest, TheTypeNineOutputGoesOnThePreviewOrTheTimeshift)
{
    // Without a timeshift pipeline only the preview can take it.
    mManager->StartCorvaneOutput("/a.png", "/b.png", false);
    EXPECT_FALSE(mManager->IsCorvaneOutputActive());

    KTAVManagerTesting::SetTimeshiftPipeline(mTimeshift);
    mManager->StartCorvaneOutput("/signal.png", "/source.png", false);
    EXPECT_FALSE(mPreview->HasCorvaneSink());
    EXPECT_TRUE(mTimeshift->HasCorvaneSink());
    // Unlike the NDI output, this one counts as active on either pipeline: the check is true here
    // on the timeshift and again after the move to the preview.
    EXPECT_TRUE(mManager->IsCorvaneOutputActive());
    auto sink = FindSink<KTAVRecordingTestSink>(9, mTimeshift);
    ASSERT_TRUE(sink);
    // The first path of the second start. The "/a.png" of the refused start did not reach the
    // sink.
    EXPECT_EQ(sink->Recorded(kKTAVPropCorvaneNoSignalBitmapPath), "/signal.png");

    mManager->MoveOutputSinkToPreview(true);
    EXPECT_TRUE(mPreview->HasCorvaneSink());
    EXPECT_FALSE(mTimeshift->HasCorvaneSink());
    EXPECT_TRUE(mManager->IsCorvaneOutputActive());

    // The preview pipeline takes the paths first; the timeshift is not asked.
    mManager->SetCorvaneBitmapPaths("/second.png", "/third.png");
    // Read from the sink first found on the timeshift, so this also shows that the move kept the
    // same object.
    EXPECT_EQ(sink->Recorded(kKTAVPropCorvaneNoSignalBitmapPath), "/second.png");

    mManager->StopCorvaneOutput();
    EXPECT_FALSE(mManager->IsCorvaneOutputActive());
    EXPECT_FALSE(FindSink<KTAVSink>(9, nullptr));
}

TEST_F(KTAVManagerOutputSinkTest, SourcesComeAndGoBySelector)
{
    KTAVSourceSelector selector;
    selector.sourceDeviceType = kCaptureSourceType;
    // The preview already has a source of this device type with usage 1 from its start; usage 2
    // keeps the added one distinct in the lookups.
    selector.sourceUsageType = 2;
    mManager->AddSourceToPipelineByID(mPreview->GetObjectID(), selector);
    ASSERT_TRUE(FindSource<KTAVSource>(kCaptureSourceType, 2, mPreview));
    // With the last argument true the source is shut down but stays attached, so the lookup below
    // still finds it, uninitialized. The removal by ID, without that argument, is what detaches
    // it.
    mManager->RemoveSourceFromPipeline(mPreview, selector, true);
    EXPECT_EQ(FindSource<KTAVSource>(kCaptureSourceType, 2, mPreview)->GetUnitState(), KTAVUnitStateUninitialized);
    mManager->RemoveSourceFromPipelineByID(mPreview->GetObjectID(), selector);
    EXPECT_FALSE(FindSource<KTAVSource>(kCaptureSourceType, 2, mPreview));
    // An unknown ID does nothing.
    mManager->AddSourceToPipelineByID("no such pipeline", selector);
    EXPECT_FALSE(FindSource<KTAVSource>(kCaptureSourceType, 2, nullptr));
}
