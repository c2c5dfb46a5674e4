/*
 * Drives a processor through its properties, its source and sink lists, its initialisation and its
 * audio routing, and checks what comes back. Tests of properties and lists use a bare processor
 * from MakeProcessor, which has no owner and no mixers. Tests of mixers, states and routing go
 * through MakeInitialisedProcessor, where the manager creates the processor under mOwner and
 * initialisation makes the mixers. Engine settings, the canvas rate and the preview pipeline name
 * live outside the processor, so tests that depend on them set them before making one.
 */
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVObserverDelegate.h"
#include "engine/pipelines/KTAVProcessor.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "tests/engine/pipelines/KTAVPipelineTest.h"
#include "tests/support/KTAVTestAudioMixer.h"
#include "tests/support/KTAVTestVideoMixer.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// A source of chosen size, rate and media.
class SizedSource : public KTAVTestPullSource {
public:
    // By default a source carries video but no audio at 60 fps, so tests of frame sizes can pass a
    // size alone.
    SizedSource(KTCSizeInteger size, double rate = 60.0, bool hasVideo = true, bool hasAudio = false,
                int32_t sourceType = 7)
        : KTAVTestPullSource("Sized", KTAVSourceCreationDescriptor{sourceType, 1}, 2, hasVideo, hasAudio),
          mSize(size), mRate(rate)
    {
    }
    KTCSizeInteger GetVideoSize() const override { return mSize; }
    double GetVideoFramerate() const override { return mRate; }

private:
    const KTCSizeInteger mSize;
    const double mRate;
};

// Refuses audio, so the processor should list it among the video sinks and leave it out of the
// audio sinks.
class VideoOnlySink : public KTAVTestSink {
public:
    VideoOnlySink() : KTAVTestSink("video sink") {}
    bool AcceptsAudio() override { return false; }
};

const std::string kDelay = "Delay (ms)";
const std::string kMaxSourceResolution = "Max. Source Resolution";

class KTAVProcessorTest : public KTAVPipelineTest {
protected:
    // Starts from the current settings and changes two of them, so the rest keep their values.
    void SetSettings(double maxPreviewRate, int64_t additionalDelayMs = 20)
    {
        KTAVEngineSettings settings = mManager->GetEngineSettings();
        settings.maxPreviewFramerateFps = maxPreviewRate;
        settings.processorAdditionalDelayMs = additionalDelayMs;
        mManager->SetEngineSettings(settings, false, false);
    }
    // The result is not initialised: it can take properties, sources and sinks, but routing
    // returns ErrNotInitialized.
    static std::shared_ptr<KTAVProcessor> MakeProcessor()
    {
        return std::make_shared<KTAVProcessor>(KTAVFilterCreationDescriptor{1, false});
    }
    // A processor made and initialised as a pipeline makes it, owned by owner.
    std::shared_ptr<KTAVProcessor> MakeInitialisedProcessor(const KTAVUnitPtr& owner)
    {
        // A failed creation leaves this null, and the cast then returns null too. The expectation
        // below does not stop the test, so callers assert the result before using it.
        KTAVUnitPtr unit;
        EXPECT_TRUE(mManager->CreateFilter({1, false}, unit, owner, true).Succeeded());
        return std::dynamic_pointer_cast<KTAVProcessor>(unit);
    }
    // Stands in for the pipeline. Its object ID is what the preview pipeline name is compared
    // with, and its Deinit takes down the processors it still owns.
    std::shared_ptr<KTAVTestUnit> mOwner = std::make_shared<KTAVTestUnit>("owner", 0, 0);
};

// The delay is max(block, frame) + additional delay, in whole milliseconds, with a block of 20 ms
// throughout.
TEST_F(KTAVProcessorTest, DelayIsTheLongerOfBlockAndFramePlusTheAdditionalDelay)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<double> canvasRate;
        double maxPreviewRate;
        int64_t additionalMs;
        int64_t frameUsec;
        int64_t delayMs;
    };
    // At 60 fps a frame lasts 1000000 / 60 = 16666 microseconds, less than the block, so the delay
    // is 20 + 20 = 40. At 30 fps the frame is longer: 33333 microseconds count as 33 ms, and 33 +
    // 20 = 53. At 59.94 fps the block wins again, and the smaller addition gives 20 + 5 = 25.
    const Case cases[] = {
        {60.0, 60.0, 20, 16666, 40},
        {30.0, 60.0, 20, 33333, 53},
        {25.0, 60.0, 20, 40000, 60},
        {59.94, 60.0, 5, 16683, 25},
        // A canvas rate that cannot be divided by falls back to the preview limit, else 60.
        {0.0, 30.0, 20, 33333, 53},
        {-25.0, 50.0, 20, 20000, 40},
        {nan, 0.0, 20, 16666, 40},
        {std::nullopt, 0.0, 20, 16666, 40},
    };
    for (const Case& c : cases) {
        // Both the settings and the canvas rate are in place before the processor is made, so the
        // first values read from it already reflect them.
        SetSettings(c.maxPreviewRate, c.additionalMs);
        KTAVManagerTesting::SetCanvasFramerate(c.canvasRate);
        auto processor = MakeProcessor();
        EXPECT_EQ(processor->GetFrameDuration().GetMicroseconds(), c.frameUsec) << c.maxPreviewRate;
        EXPECT_EQ(processor->GetIntProperty(kDelay), c.delayMs) << c.maxPreviewRate;
        EXPECT_EQ(processor->GetIntProperty(kKTAVPropAudioBufferSizeMs), 20);
        EXPECT_EQ(processor->GetAudioBufferSize().GetMicroseconds(), 20000);
    }
}

// A delay written by hand holds only until the next accepted block size, which computes it afresh.
TEST_F(KTAVProcessorTest, BlockSizeRecomputesTheDelayAndAWrittenDelayStays)
{
    KTAVManagerTesting::SetCanvasFramerate(60.0);
    auto processor = MakeProcessor();
    ASSERT_EQ(processor->GetIntProperty(kDelay), 40);
    // The 50 ms block outlasts the 16 ms frame, so the delay becomes 50 + 20 = 70.
    processor->SetIntProperty(kKTAVPropAudioBufferSizeMs, 50);
    EXPECT_EQ(processor->GetIntProperty(kDelay), 70);
    EXPECT_EQ(processor->GetAudioBufferSize().GetMicroseconds(), 50000);
    processor->SetIntProperty(kDelay, 10);
    EXPECT_EQ(processor->GetIntProperty(kDelay), 10);
    // The written 10 is lost here: the new block gives 30 + 20 = 50.
    processor->SetIntProperty(kKTAVPropAudioBufferSizeMs, 30);
    EXPECT_EQ(processor->GetIntProperty(kDelay), 50);
}

// A refused size must leave the block, the delay and the observers untouched.
TEST_F(KTAVProcessorTest, BlockSizesBelowOneMillisecondOrBeyondOneBufferAreRefused)
{
    KTAVManagerTesting::SetCanvasFramerate(60.0);
    auto processor = MakeProcessor();
    // Moves the block away from its initial 20 ms, so that a refused write which fell back to the
    // initial value would show up below.
    processor->SetIntProperty(kKTAVPropAudioBufferSizeMs, 50);
    // The observer is added after the accepted write of 50, so any count above zero comes from a
    // refused one. The callback holds a reference to this counter, and the observer is registered
    // by raw pointer, hence its removal before either goes out of scope.
    int told = 0;
    auto observer = std::make_shared<KVObserverDelegate>();
    observer->mCallbackLambda = [&told](void*, const std::string&, KTAVPropertyKVPair, KVCProperty*) { ++told; };
    processor->AddPropertyObserver(KVOItem::FromPointer(observer.get()), kKTAVPropAudioBufferSizeMs);
    // A block of 48 kHz stereo floats fits 32-bit byte counts up to about
    // 93 minutes; beyond, and where its microseconds overflow, it is refused.
    for (int64_t refused : {int64_t{0}, int64_t{-20}, std::numeric_limits<int64_t>::min(), int64_t{5'592'406},
                            int64_t{9'300'000'000'000'000}, std::numeric_limits<int64_t>::max()}) {
        // The property write gives no result to check, so its refusal shows in the unchanged
        // values after the loop. The direct setter reports the refusal itself. At 384 bytes per
        // millisecond, 5592406 ms needs 2147483904 bytes, just over the 32-bit signed limit of
        // 2147483647, while one millisecond less would fit.
        processor->SetIntProperty(kKTAVPropAudioBufferSizeMs, refused);
        EXPECT_EQ(processor->SetAudioBufferSizeMsec(refused).GetCode(), KTAVResult::ErrInvalidParameter);
    }
    processor->RemovePropertyObserver(KVOItem::FromPointer(observer.get()), kKTAVPropAudioBufferSizeMs);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(processor->GetAudioBufferSizeMsec(), 50);
    EXPECT_EQ(processor->GetAudioBufferSize().GetMicroseconds(), 50000);
    EXPECT_EQ(processor->GetIntProperty(kDelay), 70);
}

// The write itself is the command and its value is ignored, so false resets as well as true.
TEST_F(KTAVProcessorTest, AnyWriteOfTheResetCommandResetsTheTimeBase)
{
    auto processor = MakeProcessor();
    // Before the first reset the start time is -1, not zero or the time of creation.
    EXPECT_EQ(processor->GetStartTime().GetMicroseconds(), -1);
    for (bool value : {false, true, false}) {
        const KTAVTimestamp before = KTAVTimestamp::Now();
        // Waits for the clock to move past the earlier reading. Without this a reset within the
        // same tick would give an equal time and fail the strict comparison below.
        ASSERT_TRUE(TestWaitUntil([&] { return KTAVTimestamp::Now() > before; }));
        processor->SetBoolProperty(kKTAVCmdResetTimeBase, value);
        const KTAVTimestamp start = processor->GetStartTime();
        EXPECT_GT(start, before) << value;
        // A reset puts both due times at the start time, so audio and video begin from the same
        // instant.
        EXPECT_EQ(processor->GetVideoDueTime(), start);
        EXPECT_EQ(processor->GetAudioDueTime(), start);
    }
}

// The flag starts as true, and a write to the property shows up in IsAudioMixerEnabled.
TEST_F(KTAVProcessorTest, EnableAudioMixerIsStoredOnly)
{
    auto processor = MakeProcessor();
    EXPECT_TRUE(processor->GetBoolProperty("Enable Audio Mixer"));
    processor->SetBoolProperty("Enable Audio Mixer", false);
    EXPECT_FALSE(processor->IsAudioMixerEnabled());
}

// A source or sink that handles both media stands in two lists, and one removal must clear it from
// both.
TEST_F(KTAVProcessorTest, SourcesAndSinksGoIntoTheListsOfTheirMedia)
{
    auto processor = MakeProcessor();
    auto capture = std::make_shared<SizedSource>(KTCSizeInteger{1920, 1080}, 60.0, true, true);
    auto videoOnly = std::make_shared<SizedSource>(KTCSizeInteger{1280, 720}, 30.0, true, false);
    auto audioOnly = std::make_shared<SizedSource>(KTCSizeInteger{}, 0.0, false, true, 2);
    auto both = std::make_shared<KTAVTestSink>("both");
    auto video = std::make_shared<VideoOnlySink>();
    for (const auto& source : {std::static_pointer_cast<KTAVSource>(capture), std::static_pointer_cast<KTAVSource>(videoOnly),
                               std::static_pointer_cast<KTAVSource>(audioOnly)})
        processor->AddSource(source);
    processor->AddSink(both);
    processor->AddSink(video);

    // Compares addresses in order of registration, so a missing, extra or misplaced source fails.
    // An entry that is not a KTAVSource casts to null and matches none of the expected ones.
    auto sourcesAre = [](const KTAVProcessor::SourceList& list, std::vector<KTAVSource*> expected) {
        std::vector<KTAVSource*> actual;
        for (const auto& entry : list)
            actual.push_back(dynamic_cast<KTAVSource*>(entry.get()));
        return actual == expected;
    };
    EXPECT_TRUE(sourcesAre(processor->GetVideoSources(), {capture.get(), videoOnly.get()}));
    EXPECT_TRUE(sourcesAre(processor->GetAudioSources(), {capture.get(), audioOnly.get()}));
    EXPECT_EQ(processor->GetVideoSinks(), (KTAVProcessor::SinkList{both, video}));
    EXPECT_EQ(processor->GetAudioSinks(), (KTAVProcessor::SinkList{both}));

    // Takes out the entries that were first in their lists; the others must stay where their media
    // put them.
    processor->RemoveSource(capture);
    processor->RemoveSink(both);
    EXPECT_TRUE(sourcesAre(processor->GetVideoSources(), {videoOnly.get()}));
    EXPECT_TRUE(sourcesAre(processor->GetAudioSources(), {audioOnly.get()}));
    EXPECT_EQ(processor->GetVideoSinks(), (KTAVProcessor::SinkList{video}));
    EXPECT_TRUE(processor->GetAudioSinks().empty());
}

// Adding does not look for duplicates, while removing takes out every match. Adds and removes are
// therefore not counted against each other: after two adds, a single removal ends the
// registration.
TEST_F(KTAVProcessorTest, RegisteringTwiceKeepsTwoEntriesThatOneRemovalTakesOut)
{
    auto processor = MakeProcessor();
    auto source = std::make_shared<SizedSource>(KTCSizeInteger{1920, 1080}, 60.0, true, true);
    auto sink = std::make_shared<KTAVTestSink>("sink");
    processor->AddSource(source);
    processor->AddSource(source);
    processor->AddSink(sink);
    processor->AddSink(sink);
    EXPECT_EQ(processor->GetVideoSources().size(), 2u);
    EXPECT_EQ(processor->GetAudioSources().size(), 2u);
    EXPECT_EQ(processor->GetAudioSinks().size(), 2u);
    processor->RemoveSource(source);
    processor->RemoveSink(sink);
    EXPECT_TRUE(processor->GetVideoSources().empty());
    EXPECT_TRUE(processor->GetAudioSources().empty());
    EXPECT_TRUE(processor->GetVideoSinks().empty());
    EXPECT_TRUE(processor->GetAudioSinks().empty());
    // The processor's copies were the only other references.
    EXPECT_EQ(source.use_count(), 1);
}

// Having video is not enough: a source of type 0 is passed over even though it reports video.
TEST_F(KTAVProcessorTest, HasVideoSourceNeedsAKnownSourceType)
{
    auto processor = MakeProcessor();
    EXPECT_FALSE(processor->HasVideoSource());
    processor->AddSource(std::make_shared<SizedSource>(KTCSizeInteger{1920, 1080}, 60.0, true, false, 0));
    // The audio source has a type other than 0, so it checks the other condition: a known type
    // without video does not count either.
    processor->AddSource(std::make_shared<SizedSource>(KTCSizeInteger{}, 0.0, false, true, 2));
    EXPECT_FALSE(processor->HasVideoSource());
    processor->AddSource(std::make_shared<SizedSource>(KTCSizeInteger{1920, 1080}, 60.0, true, false, 10));
    EXPECT_TRUE(processor->HasVideoSource());
}

// Width alone decides which source wins, and the height of a single field is doubled to that of a
// whole frame.
TEST_F(KTAVProcessorTest, MaxSourceResolutionIsTheWidestFrameSize)
{
    struct Case {
        std::vector<KTCSizeInteger> sizes;
        KTCSizeInteger expected;
    };
    // No sources give 0 x 0. A 1920 x 540 field counts as 1920 x 1080, 720 x 288 as 720 x 576 and
    // 720 x 240 as 720 x 480, whereas 1280 x 720 is not doubled. The two size orders, narrow first
    // and wide first, show that the widest wins wherever it stands.
    const Case cases[] = {
        {{}, {0, 0}},
        {{{1920, 540}}, {1920, 1080}},
        {{{720, 288}}, {720, 576}},
        {{{720, 240}}, {720, 480}},
        {{{1280, 720}, {1920, 1080}}, {1920, 1080}},
        // Among equal widths the first registered stays.
        {{{1920, 1080}, {1920, 1200}}, {1920, 1080}},
        {{{3840, 2160}, {1920, 1080}}, {3840, 2160}},
    };
    for (const Case& c : cases) {
        // A new processor per case keeps the sources of earlier cases out of the result.
        auto processor = MakeProcessor();
        for (const auto& size : c.sizes)
            processor->AddSource(std::make_shared<SizedSource>(size));
        EXPECT_EQ(processor->GetSizeProperty(kMaxSourceResolution), c.expected) << c.sizes.size();
    }
}

// The rate is chosen apart from the resolution: 59.94 comes from the smaller picture. The source
// at 120 has no video and is left out, and without sources the answer is 0.
TEST_F(KTAVProcessorTest, MaxSourceFramerateIsTheHighestOfTheVideoSources)
{
    auto processor = MakeProcessor();
    EXPECT_EQ(processor->GetDoubleProperty("Max. Source Framerate"), 0.0);
    processor->AddSource(std::make_shared<SizedSource>(KTCSizeInteger{1280, 720}, 59.94));
    processor->AddSource(std::make_shared<SizedSource>(KTCSizeInteger{1920, 1080}, 30.0));
    processor->AddSource(std::make_shared<SizedSource>(KTCSizeInteger{}, 120.0, false, true));
    EXPECT_EQ(processor->GetDoubleProperty("Max. Source Framerate"), 59.94);
}

// With no pipeline to ask, the canvas takes the preview limits, 1280 x 720 at 50 fps, and the
// recording values repeat them.
TEST_F(KTAVProcessorTest, RecordingFormatOutsideAPipelineIsTheCanvas)
{
    KTAVEngineSettings settings = mManager->GetEngineSettings();
    settings.maxPreviewResolution = {1280, 720};
    settings.maxPreviewFramerateFps = 50.0;
    mManager->SetEngineSettings(settings, false, false);
    auto processor = MakeProcessor();
    EXPECT_EQ(processor->GetSizeProperty("Recording Size"), processor->GetSizeProperty("Canvas Size"));
    EXPECT_EQ(processor->GetSizeProperty("Canvas Size"), (KTCSizeInteger{1280, 720}));
    EXPECT_EQ(processor->GetDoubleProperty("Recording Framerate"), 50.0);
    EXPECT_EQ(processor->GetDoubleProperty("Canvas Framerate"), 50.0);
}

// Initialisation ends with the processor and both mixers paused, and the mixers owned by the
// processor and registered with the manager. Deinit has to undo each of these.
TEST_F(KTAVProcessorTest, InitMakesBothMixersAsOwnedChildrenAndEndsPaused)
{
    auto processor = MakeInitialisedProcessor(mOwner);
    ASSERT_TRUE(processor);
    EXPECT_EQ(processor->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_EQ(processor->GetNumInputPins(), 0);
    EXPECT_EQ(processor->GetNumOutputPins(), 0);
    // These pointers keep the mixers alive after the processor lets go of them, so their state can
    // still be read after Deinit.
    auto video = std::dynamic_pointer_cast<KTAVTestVideoMixer>(processor->GetVideoMixer());
    auto audio = std::dynamic_pointer_cast<KTAVTestAudioMixer>(processor->GetAudioMixer());
    ASSERT_TRUE(video);
    ASSERT_TRUE(audio);
    EXPECT_EQ(video->GetFilterType(), 4);
    EXPECT_EQ(audio->GetFilterType(), 8);
    for (const KTAVUnitPtr& mixer : {KTAVUnitPtr(video), KTAVUnitPtr(audio)}) {
        EXPECT_TRUE(mixer->IsDirectlyOwnedBy(processor));
        EXPECT_TRUE(processor->HasChildWithID(mixer->GetObjectID()));
        EXPECT_TRUE(IsRegistered(mixer));
        EXPECT_EQ(mixer->GetUnitState(), KTAVUnitStatePaused);
    }
    EXPECT_TRUE(audio->GetPreserveBuffer());
    EXPECT_FALSE(video->GetPreserveBuffer());
    // Made but not started: the threads come with StartThreads.
    EXPECT_FALSE(processor->GetVideoThread().IsRunning());

    // Deinit must also deinitialise the mixers and take them off the manager's lists, not merely
    // drop the processor's pointers.
    processor->Deinit();
    EXPECT_FALSE(processor->IsInitialized());
    EXPECT_FALSE(processor->GetVideoMixer());
    EXPECT_FALSE(processor->GetAudioMixer());
    EXPECT_FALSE(IsRegistered(video));
    EXPECT_FALSE(IsRegistered(audio));
    EXPECT_FALSE(video->IsInitialized());
    EXPECT_FALSE(audio->IsInitialized());
    // A second Deinit finds nothing more to do.
    processor->Deinit();
    EXPECT_FALSE(processor->IsInitialized());
}

// Outside the preview pipeline the video mixer keeps its last canvas picture
// when told to drop everything older than a due time.
TEST_F(KTAVProcessorTest, LastCanvasPictureIsKeptOutsideThePreviewPipeline)
{
    for (bool preview : {false, true}) {
        // The preview pipeline is recognised by the object ID of the processor's owner, so the
        // name is set before the processor is initialised.
        KTAVManagerTesting::SetPreviewPipelineName(preview ? mOwner->GetObjectID() : "another pipeline");
        auto processor = MakeInitialisedProcessor(mOwner);
        ASSERT_TRUE(processor);
        std::shared_ptr<KTAVUnitOutputPin> pin = processor->GetVideoMixer()->GetOutputPin(0);
        ASSERT_TRUE(pin);
        // This picture is older than the due time of 5000 used below. The preview pipeline ends
        // with 0 buffers, the other with 1.
        ASSERT_TRUE(pin->AddBuffer(KTAVTestVideoFrame::Make(1, 1000, 100)).Succeeded());
        pin->DropBuffersBefore(KTAVTimestamp(5000));
        EXPECT_EQ(pin->GetQueue()->GetBufferCount(), preview ? 0 : 1) << preview;
        // The next round makes another processor under the same owner, so this one is taken down
        // first.
        processor->Deinit();
    }
}

// The video mixer is made before the audio mixer fails, so initialisation stops halfway and leaves
// something behind to clean up.
TEST_F(KTAVProcessorTest, FailingMixerCreationFailsInitAndLeavesTheProcessorWithItsOwner)
{
    // No audio mixer can be made: its type has no constructor.
    auto noAudioMixer = KTAVScopedUnitType::Filter(8, nullptr);
    KTAVUnitPtr unit;
    // The error from the mixer's creation comes out of CreateFilter unchanged, and the caller gets
    // no unit. The processor can then be reached only through its owner's children.
    EXPECT_EQ(mManager->CreateFilter({1, false}, unit, mOwner, true).GetCode(), KTAVResult::ErrUnknownUnit);
    EXPECT_FALSE(unit);
    // The processor stays among its owner's children and out of the
    // manager's lists; the video mixer it made is listed, owned by it.
    const auto children = mOwner->GetChildUnits();
    ASSERT_EQ(children.size(), 1u);
    auto processor = std::dynamic_pointer_cast<KTAVProcessor>(children.front());
    ASSERT_TRUE(processor);
    EXPECT_FALSE(processor->IsInitialized());
    const auto listed = mManager->GetAllUnits();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front(), processor->GetVideoMixer());
    EXPECT_TRUE(listed.front()->IsDirectlyOwnedBy(processor));
    // The owner's Deinit takes both down.
    mOwner->Deinit();
    EXPECT_TRUE(mManager->GetAllUnits().empty());
    EXPECT_FALSE(processor->GetVideoMixer());
}

// Uninitialized cannot be asked for as a state; only Deinit leads there. A refused request leaves
// the current state as it was.
TEST_F(KTAVProcessorTest, StateChangesAcceptOnlyPausedAndRunning)
{
    auto processor = MakeInitialisedProcessor(mOwner);
    ASSERT_TRUE(processor);
    EXPECT_EQ(processor->SetUnitState(KTAVUnitStateUninitialized).GetCode(), KTAVResult::ErrUnknown);
    EXPECT_EQ(processor->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_EQ(processor->SetUnitState(static_cast<KTAVUnitState>(7)).GetCode(), KTAVResult::ErrUnknown);
    // Asking for the state already held succeeds with its own code, so callers can tell it from a
    // real change.
    EXPECT_EQ(processor->SetUnitState(KTAVUnitStatePaused).GetCode(), KTAVResult::OkNoDataChanged);

    const KTAVTimestamp before = KTAVTimestamp::Now();
    EXPECT_EQ(processor->SetUnitState(KTAVUnitStateRunning).GetCode(), KTAVResult::Ok);
    // Starting resets the time base. The comparison allows equality because, unlike in the reset
    // test, nothing waits for the clock to advance first.
    EXPECT_GE(processor->GetStartTime(), before);
    // The mixers follow the processor into the running state and back to paused.
    EXPECT_EQ(processor->GetVideoMixer()->GetUnitState(), KTAVUnitStateRunning);
    EXPECT_EQ(processor->GetAudioMixer()->GetUnitState(), KTAVUnitStateRunning);
    EXPECT_EQ(processor->SetUnitState(KTAVUnitStatePaused).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(processor->GetVideoMixer()->GetUnitState(), KTAVUnitStatePaused);
    processor->Deinit();
    EXPECT_EQ(processor->SetUnitState(KTAVUnitStateRunning).GetCode(), KTAVResult::ErrNotInitialized);
}

TEST_F(KTAVProcessorTest, AudioRoutingGoesToThePCMMixer)
{
    auto unrouted = MakeProcessor();
    // Without initialisation there is no mixer to route to: routing fails with an error, while the
    // query just returns an empty list.
    EXPECT_EQ(unrouted->RouteAudioSources({}, "", "sink").GetCode(), KTAVResult::ErrNotInitialized);
    EXPECT_TRUE(unrouted->GetRoutedSinks("sink").empty());

    auto processor = MakeInitialisedProcessor(mOwner);
    ASSERT_TRUE(processor);
    KTAVUnitPtr source;
    KTAVUnitPtr commentary;
    KTAVUnitPtr sink;
    // The registration is scoped, so the variable is kept for the length of the test and the
    // manager can make sources of type 7 meanwhile.
    auto sources = KTAVScopedUnitType::Source(7, [](KTAVSourceCreationDescriptor descriptor) {
        return std::shared_ptr<KTAVSource>(std::make_shared<KTAVTestPullSource>("Source", descriptor, 2, true, true));
    });
    auto sinks = KTAVScopedUnitType::RecordingSink(8);
    // The units are made through the manager because routing looks them up by ID; the descriptors
    // passed below carry nothing else of use.
    ASSERT_TRUE(mManager->CreateSource({7, 1}, source, mOwner, false).Succeeded());
    ASSERT_TRUE(mManager->CreateSource({7, 2}, commentary, mOwner, false).Succeeded());
    ASSERT_TRUE(mManager->CreateSink({8, 0, false, true}, sink, mOwner, false).Succeeded());
    auto describe = [](const KTAVUnitPtr& unit) {
        KTAVSourceDescriptor descriptor;
        descriptor.mID = unit->GetObjectID();
        return descriptor;
    };

    // The second argument names the base source, which must end up as the base input of the sink's
    // output in the mixer.
    ASSERT_EQ(processor->RouteAudioSources({describe(source), describe(commentary)}, source->GetObjectID(),
                                           sink->GetObjectID())
                  .GetCode(),
              KTAVResult::Ok);
    // GetRoutedSinks takes a sink's ID and returns descriptors of the sources routed to it, in the
    // order they were given.
    std::vector<std::string> routed;
    for (const auto& descriptor : processor->GetRoutedSinks(sink->GetObjectID()))
        routed.push_back(descriptor.mID);
    EXPECT_EQ(routed, (std::vector<std::string>{source->GetObjectID(), commentary->GetObjectID()}));
    auto mixer = std::dynamic_pointer_cast<KTAVTestAudioMixer>(processor->GetAudioMixer());
    ASSERT_TRUE(mixer);
    // Looks up both ends by ID in the mixer itself, which shows that the route reached it and was
    // not just remembered by the processor.
    EXPECT_EQ(mixer->GetBaseInput(mixer->FindOutputBySinkID(sink->GetObjectID())),
              mixer->FindInputBySourceID(source->GetObjectID()));
    // IDs of no unit are refused.
    EXPECT_EQ(processor->RouteAudioSources({describe(source)}, "", "no such sink").GetCode(), KTAVResult::ErrNotFound);
    processor->Deinit();
}

} // namespace
