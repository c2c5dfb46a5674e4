#include "engine/core/KTAVConstantsProperties.h"
#include "engine/pipelines/KTAVProcessor.h"
#include "engine/units/KTAVSink.h"
#include "engine/units/KTAVSource.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "tests/engine/pipelines/KTAVPipelineTest.h"
#include "tests/support/KTAVScopedPreviewPipelineUnits.h"
#include "tests/support/KTAVScopedTestSourceUnits.h"
#include "tests/support/KTAVTestCaptureSource.h"
#include "tests/support/KTAVTestChangeObserver.h"
#include "tests/support/KTAVTestNDISink.h"
#include "tests/support/KTAVTestVideoRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>

namespace {

// Type numbers under which the fixture registers its capture sources. The 99 asked for in a later
// test is not among them, and adding it gives null.
constexpr int32_t kVideoSourceType = 20;
constexpr int32_t kOtherVideoSourceType = 21;
constexpr int32_t kAudioSourceType = 22;
constexpr int32_t kPinlessSourceType = 23;
constexpr int32_t kProbeSourceType = 24;

// Usage type 1 makes a source the pipeline's main one: a pipeline holding only a usage 2 source
// answers ErrNotFound when a main source is needed. The ID stays unset, since type and usage are
// enough for adding, and a fresh descriptor with the same pair finds the source again for removal.
KTAVSourceDescriptor Descriptor(int32_t sourceType, int32_t usageType)
{
    KTAVSourceDescriptor descriptor;
    descriptor.mSourceType = sourceType;
    descriptor.mUsageType = usageType;
    return descriptor;
}

// Turns a routing into plain IDs, so that one comparison checks the members, their number and
// their order.
std::vector<std::string> IDsOf(const std::vector<KTAVSourceDescriptor>& descriptors)
{
    std::vector<std::string> ids;
    for (const auto& descriptor : descriptors)
        ids.push_back(descriptor.mID);
    return ids;
}

// The lists may hold their entries through another base class than the test's pointer, so
// addresses are compared instead of pointers.
template <class List, class Unit>
bool Contains(const List& list, const std::shared_ptr<Unit>& unit)
{
    // Casting to const void* gives the start of the complete object and needs a polymorphic entry
    // type. The unit's own pointer is taken as it is, so a match relies on it pointing to that
    // same start.
    return std::any_of(list.begin(), list.end(),
                       [&](const auto& entry) { return dynamic_cast<const void*>(entry.get()) == unit.get(); });
}

// A video source that, whenever it is asked for its size or rate, looks from
// another thread whether the mutex it probes is free.
class KTAVMutexProbeSource : public KTAVTestCaptureSource {
public:
    explicit KTAVMutexProbeSource(const KTAVSourceCreationDescriptor& descriptor)
        : KTAVTestCaptureSource(descriptor, true, false)
    {
    }

    // The mutex is borrowed: it has to outlive the probing, or be taken back with a null pointer,
    // after which the queries report it as not held.
    void Probe(CNoxThreadMutex* mutex) { mProbed = mutex; }
    // Per query, whether the mutex was held while the source answered.
    bool SizeAskedUnderIt() const { return mSizeAskedUnderIt; }
    bool RateAskedUnderIt() const { return mRateAskedUnderIt; }

    // Size and rate keep separate flags, so a lock taken for one question cannot hide its lack in
    // the other. Each query overwrites its flag, which therefore tells of the latest one.
    KTCSizeInteger GetVideoSize() const override
    {
        mSizeAskedUnderIt = ProbedIsHeld();
        return KTAVTestCaptureSource::GetVideoSize();
    }
    double GetVideoFramerate() const override
    {
        mRateAskedUnderIt = ProbedIsHeld();
        return KTAVTestCaptureSource::GetVideoFramerate();
    }

private:
    // Tells whether some thread holds the mutex, not which one, so a test must keep other users of
    // the mutex quiet.
    bool ProbedIsHeld() const
    {
        CNoxThreadMutex* mutex = mProbed.load();
        if (mutex == nullptr)
            return false;
        bool taken = false;
        // The try has to come from a second thread: the asking thread may hold the mutex itself,
        // and trying again there would succeed on a recursive mutex and is not allowed on a plain
        // one. The lock is given back at once if it was free, and the join makes reading the plain
        // bool afterwards well defined.
        std::thread([&] {
            taken = mutex->TryLock();
            if (taken)
                mutex->Unlock();
        }).join();
        return !taken;
    }

    std::atomic<CNoxThreadMutex*> mProbed{nullptr};
    // Mutable because the const getters write the flags, and atomic because the thread that asks
    // the source need not be the one that reads the result.
    mutable std::atomic<bool> mSizeAskedUnderIt{false};
    mutable std::atomic<bool> mRateAskedUnderIt{false};
};

// A test pipeline on the software GPU, registered with the engine manager,
// with the preview pipeline's unit stand-ins and a few capture sources.
class KTAVPipelineSourcesAndSinksTest : public KTAVPipelineTest {
protected:
    void SetUp() override
    {
        KTAVPipelineTest::SetUp();
        UseSoftwareGPU();
        // Gives each test the same canvas rate to start from; the renderer limits test sets its
        // own for each case.
        KTAVManagerTesting::SetCanvasFramerate(60.0);
    }

    void TearDown() override
    {
        for (auto& pipeline : mPipelines)
            pipeline->Deinit();
        mPipelines.clear();
        KTAVPipelineTest::TearDown();
    }

    // With false the pipeline is registered but left without a processor. A failed initialisation
    // is reported with EXPECT, because the fatal ASSERT form cannot be used in a function that
    // returns a value; the test then carries on with the pipeline.
    std::shared_ptr<KTAVTestPipeline> Start(bool initialise = true)
    {
        auto pipeline = MakePipeline();
        mManager->RegisterUnit(pipeline);
        if (initialise) {
            EXPECT_TRUE(pipeline->InitPipeline(true).Succeeded());
        }
        // The fixture's reference keeps the pipeline alive until teardown, even when a test uses
        // the result of Start only within one expression.
        mPipelines.push_back(pipeline);
        return pipeline;
    }

    // Gives null both when the owner has no sink of that type and when the sink is of another
    // class, so callers check the result before using it.
    template <class Unit>
    static std::shared_ptr<Unit> FindSink(int32_t sinkType, const KTAVUnitPtr& owner)
    {
        KTAVUnitPtr sink;
        KTAVManager::GetInstance()->FindSink(sinkType, sink, owner, std::string());
        return std::dynamic_pointer_cast<Unit>(sink);
    }

    KTAVScopedTestSourceUnits mSourceUnits;
    KTAVScopedPreviewPipelineUnits mPreviewUnits;
    // Held as fixture members, the registrations are in place before SetUp runs and last until
    // after TearDown.
    KTAVScopedUnitType mVideoSource = KTAVTestCaptureSource::Register(kVideoSourceType, true, false);
    KTAVScopedUnitType mOtherVideoSource = KTAVTestCaptureSource::Register(kOtherVideoSourceType, true, false);
    KTAVScopedUnitType mAudioSource = KTAVTestCaptureSource::Register(kAudioSourceType, false, true);
    // Can be created, but fails when its pins are made, which takes AddSource to its late error
    // path, after the source already exists.
    KTAVScopedUnitType mPinlessSource =
        KTAVScopedUnitType::Source(kPinlessSourceType, [](KTAVSourceCreationDescriptor descriptor) {
            auto source = std::make_shared<KTAVTestCaptureSource>(descriptor, true, false);
            source->SetCreatePinsResult(KTAVResult::ErrInvalidState);
            return std::shared_ptr<KTAVSource>(source);
        });
    KTAVScopedUnitType mProbeSource =
        KTAVScopedUnitType::Source(kProbeSourceType, [](KTAVSourceCreationDescriptor descriptor) {
            return std::shared_ptr<KTAVSource>(std::make_shared<KTAVMutexProbeSource>(descriptor));
        });
    std::vector<std::shared_ptr<KTAVTestPipeline>> mPipelines;
};

// Sources.

TEST_F(KTAVPipelineSourcesAndSinksTest, WorkingSourceTurnsOnWithTheFirstVideoSourceAndOffWithTheLast)
{
    auto pipeline = Start();
    KTAVTestChangeObserver observer;
    pipeline->AddPropertyObserver(KVOItem::FromPointer(&observer), kKTAVPropHasWorkingSource);

    // The notifications heard run 0 after the audio source, 1 after the first video source, still
    // 1 after the second and after removing one of the two, and 2 once the last is gone. Only
    // changes of the value are told, not every add or remove.
    ASSERT_TRUE(pipeline->AddSource(Descriptor(kAudioSourceType, 2)));
    EXPECT_EQ(observer.Count(kKTAVPropHasWorkingSource), 0u) << "audio alone is no working source";
    ASSERT_TRUE(pipeline->AddSource(Descriptor(kVideoSourceType, 1)));
    // Fatal on a mismatch, because the next line reads the last entry of a list that would
    // otherwise be empty.
    ASSERT_EQ(observer.Count(kKTAVPropHasWorkingSource), 1u);
    EXPECT_TRUE(observer.mHeard.back().value);
    EXPECT_TRUE(pipeline->GetHasWorkingSource());
    ASSERT_TRUE(pipeline->AddSource(Descriptor(kOtherVideoSourceType, 4)));
    EXPECT_EQ(observer.Count(kKTAVPropHasWorkingSource), 1u);

    pipeline->RemoveSource(Descriptor(kVideoSourceType, 1));
    EXPECT_EQ(observer.Count(kKTAVPropHasWorkingSource), 1u);
    pipeline->RemoveSource(Descriptor(kOtherVideoSourceType, 4));
    ASSERT_EQ(observer.Count(kKTAVPropHasWorkingSource), 2u);
    EXPECT_FALSE(observer.mHeard.back().value);
    EXPECT_FALSE(pipeline->GetHasWorkingSource());
    // The pipeline knows the observer by its address and outlives it, as the fixture holds the
    // pipeline until teardown, so the local must be taken off first.
    pipeline->RemovePropertyObserver(KVOItem::FromPointer(&observer), kKTAVPropHasWorkingSource);
}

TEST_F(KTAVPipelineSourcesAndSinksTest, AddedSourceIsOwnedHasPullPinsAndFeedsTheProcessor)
{
    auto pipeline = Start();
    std::shared_ptr<KTAVSource> source = pipeline->AddSource(Descriptor(kVideoSourceType, 1));
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->IsDirectlyOwnedBy(pipeline));
    EXPECT_TRUE(pipeline->HasChildWithID(source->GetObjectID()));
    EXPECT_TRUE(IsRegistered(source));
    ASSERT_TRUE(source->GetOutputPin(0));
    EXPECT_EQ(source->GetOutputPin(0)->GetQueueMode(), KTAVPinQueueModePull);
    EXPECT_TRUE(Contains(pipeline->GetProcessor()->GetVideoSources(), source));
    // No state is set on it: it stays as its pins left it.
    EXPECT_EQ(source->GetUnitState(), KTAVUnitStatePaused);

    // The source was added with usage type 1, so it is the main source too, and as the only one it
    // sets the maximum resolution.
    std::shared_ptr<KTAVSource> main;
    ASSERT_TRUE(pipeline->GetMainSource(main).Succeeded());
    EXPECT_EQ(main, source);
    EXPECT_EQ(pipeline->GetMaxSourceResolution(), (KTCSizeInteger{1920, 1080}));
}

TEST_F(KTAVPipelineSourcesAndSinksTest, SourcesAreAskedForTheirSizeAndRateUnderTheUnitMutex)
{
    // The pipeline stays Paused, so its processor's threads hold no lock.
    auto pipeline = Start();
    auto source = std::dynamic_pointer_cast<KTAVMutexProbeSource>(pipeline->AddSource(Descriptor(kProbeSourceType, 1)));
    ASSERT_TRUE(source);
    // Set after AddSource, so questions asked while the source was being added do not count. The
    // flags start as false, so a true below shows both that the source was really asked and that
    // the mutex was held then.
    source->Probe(&pipeline->GetUnitMutex());

    EXPECT_EQ(pipeline->GetMaxSourceResolution(), (KTCSizeInteger{1920, 1080}));
    EXPECT_TRUE(source->SizeAskedUnderIt());
    EXPECT_EQ(pipeline->GetMaxSourceFramerate(), 60.0);
    EXPECT_TRUE(source->RateAskedUnderIt()) << "a source may leave the processor while it is asked";
    // Takes the borrowed mutex back before teardown, where the source might be asked again while
    // the pipeline goes away.
    source->Probe(nullptr);
}

TEST_F(KTAVPipelineSourcesAndSinksTest, SourceThatCannotBeMadeOrGetNoPinsGivesNothing)
{
    auto pipeline = Start();
    EXPECT_FALSE(pipeline->AddSource(Descriptor(99, 1)));

    EXPECT_FALSE(pipeline->AddSource(Descriptor(kPinlessSourceType, 1)));
    // It stays made and owned, but the processor never hears of it.
    KTAVUnitPtr unit;
    // Finding the unit under its owner shows that the failed add does not undo the creation,
    // although the caller got null.
    ASSERT_TRUE(mManager->FindSource(kPinlessSourceType, 1, unit, pipeline).Succeeded());
    EXPECT_TRUE(pipeline->GetProcessor()->GetVideoSources().empty());
    EXPECT_FALSE(pipeline->GetHasWorkingSource());

    std::shared_ptr<KTAVSource> main;
    // Uses a fresh pipeline, as the first still owns the pinless source with the main usage type,
    // which could affect the answer.
    EXPECT_EQ(Start()->GetMainSource(main).GetCode(), KTAVResult::ErrNotFound);
}

TEST_F(KTAVPipelineSourcesAndSinksTest, WithoutProcessorSourcesAreMadeButNotRegistered)
{
    auto pipeline = Start(false);
    // With no processor there are no sources to compare, so both maxima are zero instead of an
    // error.
    EXPECT_EQ(pipeline->GetMaxSourceResolution(), (KTCSizeInteger{0, 0}));
    EXPECT_EQ(pipeline->GetMaxSourceFramerate(), 0.0);

    std::shared_ptr<KTAVSource> source = pipeline->AddSource(Descriptor(kVideoSourceType, 1));
    ASSERT_TRUE(source);
    // Pins are made even without a processor; only the registration with it, and so the working
    // source state, is left out.
    EXPECT_TRUE(source->GetOutputPin(0));
    EXPECT_FALSE(pipeline->GetHasWorkingSource());

    // Removal does not depend on the processor either: the source is still deinitialised and
    // unregistered.
    pipeline->RemoveSource(Descriptor(kVideoSourceType, 1));
    EXPECT_FALSE(source->IsInitialized());
    EXPECT_FALSE(IsRegistered(source));
}

TEST_F(KTAVPipelineSourcesAndSinksTest, RemoveSourceTakesTheSourceOutEverywhereAndDeinitSourceKeepsIt)
{
    auto pipeline = Start();
    std::shared_ptr<KTAVSource> video = pipeline->AddSource(Descriptor(kVideoSourceType, 1));
    std::shared_ptr<KTAVSource> audio = pipeline->AddSource(Descriptor(kAudioSourceType, 2));
    ASSERT_TRUE(video && audio);

    // Deinitialising stops the source but leaves it with both the manager and the processor,
    // unlike the removal further down, which clears every one of these places.
    pipeline->DeinitSource(Descriptor(kAudioSourceType, 2));
    EXPECT_FALSE(audio->IsInitialized());
    EXPECT_TRUE(IsRegistered(audio));
    EXPECT_TRUE(Contains(pipeline->GetProcessor()->GetAudioSources(), audio));

    // Another pipeline's source of the same kind is not touched.
    auto other = Start();
    // Same type and usage as the source removed next, so only the owner tells the two apart.
    std::shared_ptr<KTAVSource> foreign = other->AddSource(Descriptor(kVideoSourceType, 1));
    pipeline->RemoveSource(Descriptor(kVideoSourceType, 1));
    EXPECT_FALSE(video->IsInitialized());
    EXPECT_FALSE(IsRegistered(video));
    EXPECT_FALSE(pipeline->HasChildWithID(video->GetObjectID()));
    EXPECT_FALSE(Contains(pipeline->GetProcessor()->GetVideoSources(), video));
    EXPECT_TRUE(foreign->IsInitialized());

    // Nothing of that kind left: nothing happens.
    pipeline->RemoveSource(Descriptor(kVideoSourceType, 1));
    // With its own source gone, a second removal must not fall back on the other pipeline's
    // matching one.
    EXPECT_TRUE(IsRegistered(foreign));
}

// Audio routing.

TEST_F(KTAVPipelineSourcesAndSinksTest, RoutingAnEmptyListRoutesTheMainSourceAlone)
{
    auto pipeline = Start();
    std::shared_ptr<KTAVSource> main = pipeline->AddSource(Descriptor(kAudioSourceType, 1));
    std::shared_ptr<KTAVSource> commentary = pipeline->AddSource(Descriptor(kAudioSourceType, 2));
    // The listener is only registered with the manager and never attached to the pipeline; the
    // routing is kept under its object ID.
    auto sink = std::make_shared<KTAVTestSink>("listener");
    mManager->RegisterUnit(sink);

    ASSERT_TRUE(pipeline->ConfigureAudioMixerRouting({}, sink->GetObjectID()).Succeeded());
    EXPECT_EQ(IDsOf(pipeline->GetAudioMixerRouting(sink->GetObjectID())),
              std::vector<std::string>{main->GetObjectID()});

    // Only the ID is filled in, which shows that routing picks a source by ID without its type or
    // usage.
    KTAVSourceDescriptor only;
    only.mID = commentary->GetObjectID();
    ASSERT_TRUE(pipeline->ConfigureAudioMixerRouting({only}, sink->GetObjectID()).Succeeded());
    EXPECT_EQ(IDsOf(pipeline->GetAudioMixerRouting(sink->GetObjectID())),
              std::vector<std::string>{commentary->GetObjectID()});

    // The routing holds the commentary alone at this point, so getting the main source back shows
    // that this call replaces the old routing instead of adding to it or leaving it.
    ASSERT_TRUE(pipeline->ConfigureAudioMixerRoutingForSink(sink->GetObjectID()).Succeeded());
    EXPECT_EQ(IDsOf(pipeline->GetAudioMixerRouting(sink->GetObjectID())),
              std::vector<std::string>{main->GetObjectID()});
}

TEST_F(KTAVPipelineSourcesAndSinksTest, RoutingNeedsAProcessorAndAMainSource)
{
    auto sink = std::make_shared<KTAVTestSink>("listener");
    mManager->RegisterUnit(sink);
    // This pipeline lacks a main source as well, so the answer shows that the processor is checked
    // first.
    EXPECT_EQ(Start(false)->ConfigureAudioMixerRouting({}, sink->GetObjectID()).GetCode(),
              KTAVResult::ErrNullPointer);
    auto pipeline = Start();
    // Usage type 2 does not count as main, so the empty list has nothing to stand for, and the
    // failure must leave no routing behind.
    pipeline->AddSource(Descriptor(kAudioSourceType, 2));
    EXPECT_EQ(pipeline->ConfigureAudioMixerRouting({}, sink->GetObjectID()).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_TRUE(pipeline->GetAudioMixerRouting(sink->GetObjectID()).empty());
}

// Snapshots.

TEST_F(KTAVPipelineSourcesAndSinksTest, SnapshotPathNeedsAnExistingDirectoryAndAProcessor)
{
    auto pipeline = Start();
    const std::string existing = mFolder.Path("existing.png");
    // A file already at the path is no obstacle: what is checked is the directory, which must be
    // named and exist. A bare file name is therefore refused, as is a path into a missing folder.
    std::ofstream(existing) << "old";
    struct Case {
        std::string path;
        int32_t code;
    } const cases[] = {
        {"shot.png", KTAVResult::ErrInvalidPath},
        {"", KTAVResult::ErrInvalidPath},
        {mFolder.Path("missing/shot.png"), KTAVResult::ErrInvalidPath},
        {mFolder.Path("shot.png"), KTAVResult::Ok},
        {existing, KTAVResult::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(pipeline->SetSnapshotPath(c.path, 0).GetCode(), c.code);
        // The longer form with its third argument must judge the path just as the shorter one
        // does.
        EXPECT_EQ(pipeline->SetSnapshotPath(c.path, 7, 640).GetCode(), c.code);
    }
    // The path is one accepted above, so only the missing processor can cause this error.
    EXPECT_EQ(Start(false)->SetSnapshotPath(mFolder.Path("shot.png"), 0).GetCode(), KTAVResult::ErrNotInitialized);
}

// Output sinks.

TEST_F(KTAVPipelineSourcesAndSinksTest, NDISinkTakesTheCorvaneLimitsAndRunsAtOnce)
{
    // Starts from the current settings so that only the three limits change, and sets them before
    // the sink is added, as the limits are read from it straight afterwards.
    KTAVEngineSettings settings = mManager->GetEngineSettings();
    settings.corvane.maxResolutionWidth = 1280;
    settings.corvane.maxResolutionHeight = 720;
    settings.corvane.maxFramerateFps = 30.0;
    mManager->SetEngineSettings(settings, false, false);
    auto pipeline = Start();
    EXPECT_FALSE(pipeline->HasNDISink());

    ASSERT_TRUE(pipeline->AddNDISink().Succeeded());
    auto sink = FindSink<KTAVTestNDISink>(8, pipeline);
    ASSERT_TRUE(sink);
    EXPECT_TRUE(pipeline->HasNDISink());
    EXPECT_EQ(sink->GetMaximumResolution(), (KTCSizeInteger{1280, 720}));
    EXPECT_EQ(sink->GetMaximumFrameRate(), 30.0);
    EXPECT_EQ(sink->GetUnitState(), KTAVUnitStateRunning);
    // The sink runs although its pipeline is still paused; a preview sink, by contrast, waits for
    // the pipeline.
    EXPECT_EQ(pipeline->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_TRUE(sink->GetOutputFlag());
    EXPECT_TRUE(Contains(pipeline->GetProcessor()->GetVideoSinks(), sink));
    EXPECT_EQ(pipeline->GetSelectDefaultAudioCount(), 1);

    ASSERT_TRUE(pipeline->RemoveNDISink().Succeeded());
    EXPECT_FALSE(sink->IsInitialized());
    EXPECT_FALSE(IsRegistered(sink));
    EXPECT_FALSE(Contains(pipeline->GetProcessor()->GetVideoSinks(), sink));
    EXPECT_FALSE(pipeline->HasNDISink());
    EXPECT_EQ(pipeline->RemoveNDISink().GetCode(), KTAVResult::ErrNotFound);
    // The count was 1 after the add, and the two removals bring it to 3, so the failed second one
    // selects the default audio as well.
    EXPECT_EQ(pipeline->GetSelectDefaultAudioCount(), 3);
}

TEST_F(KTAVPipelineSourcesAndSinksTest, CorvaneSinkThePlatformCannotMakeStillSelectsTheDefaultAudio)
{
    auto pipeline = Start();
    // Sink type 9 is not registered in this test, so the sink cannot be made. The default audio is
    // selected all the same, hence the count of 1 after a failed add.
    EXPECT_EQ(pipeline->AddCorvaneSink().GetCode(), KTAVResult::ErrUnknownUnit);
    EXPECT_EQ(pipeline->GetSelectDefaultAudioCount(), 1);
    EXPECT_FALSE(pipeline->HasCorvaneSink());
    EXPECT_EQ(pipeline->RemoveCorvaneSink().GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(pipeline->SetCorvaneBitmapPaths("a.png", "b.png").GetCode(), KTAVResult::ErrNotFound);
}

TEST_F(KTAVPipelineSourcesAndSinksTest, CorvaneSinkWatchesTheWorkingSourceAndTakesItsBitmaps)
{
    KTAVScopedUnitType corvaneSink = KTAVScopedUnitType::RecordingSink(9);
    auto pipeline = Start();
    // Added before the sink, so no change is left for the sink to hear of: the value true has to
    // be handed over while the sink is being added.
    pipeline->AddSource(Descriptor(kVideoSourceType, 1));
    ASSERT_TRUE(pipeline->AddCorvaneSink().Succeeded());
    auto sink = FindSink<KTAVRecordingTestSink>(9, pipeline);
    ASSERT_TRUE(sink);
    EXPECT_TRUE(pipeline->HasCorvaneSink());
    EXPECT_EQ(sink->Recorded(kKTAVPropCorvaneHasSource), "true");
    EXPECT_TRUE(pipeline->HasPropertyObservers(kKTAVPropHasWorkingSource));
    EXPECT_EQ(sink->GetUnitState(), KTAVUnitStateRunning);

    // The files need not exist, as the paths are only passed on to the sink as text.
    ASSERT_TRUE(pipeline->SetCorvaneBitmapPaths("/no/signal.png", "/no/source.png").Succeeded());
    EXPECT_EQ(sink->Recorded(kKTAVPropCorvaneNoSignalBitmapPath), "/no/signal.png");
    EXPECT_EQ(sink->Recorded(kKTAVPropCorvaneNoSourceBitmapPath), "/no/source.png");
    const auto order = sink->RecordedOrder();
    // The no-signal path must reach the sink before the no-source path. The two value checks above
    // already show that both are present, so neither search can end without a find.
    EXPECT_LT(std::find(order.begin(), order.end(), kKTAVPropCorvaneNoSignalBitmapPath),
              std::find(order.begin(), order.end(), kKTAVPropCorvaneNoSourceBitmapPath));
    ASSERT_TRUE(pipeline->RemoveCorvaneSink().Succeeded());
    EXPECT_FALSE(IsRegistered(sink));
}

TEST_F(KTAVPipelineSourcesAndSinksTest, OutputSinkMovesToAnotherPipelineAndKeepsRunning)
{
    auto first = Start();
    auto second = Start();
    ASSERT_TRUE(first->AddNDISink().Succeeded());
    // Takes the sink out of the processor only. It stays initialised, running, registered and a
    // child of the first pipeline, yet a second call finds nothing to hand out.
    std::shared_ptr<KTAVSink> sink = first->RemoveOutputSink(false);
    ASSERT_TRUE(sink);
    EXPECT_FALSE(first->RemoveOutputSink(true));
    EXPECT_FALSE(Contains(first->GetProcessor()->GetVideoSinks(), sink));
    EXPECT_TRUE(sink->IsInitialized());
    EXPECT_EQ(sink->GetUnitState(), KTAVUnitStateRunning);
    EXPECT_TRUE(IsRegistered(sink));

    // Attaching does not move ownership, so the caller does it first: out of the old parent, the
    // new owner set, into the new parent. Only then does the second pipeline connect the sink to
    // its processor, and the sink runs on throughout.
    first->RemoveChildUnit(sink);
    sink->SetOwner(second);
    second->AddChildUnit(sink);
    ASSERT_EQ(second->AttachOutputSink(sink).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(Contains(second->GetProcessor()->GetVideoSinks(), sink));
    EXPECT_EQ(sink->GetUnitState(), KTAVUnitStateRunning);
    EXPECT_TRUE(second->HasNDISink());
    EXPECT_FALSE(first->HasNDISink());
    EXPECT_EQ(second->AttachOutputSink(nullptr).GetCode(), KTAVResult::ErrNullPointer);
}

TEST_F(KTAVPipelineSourcesAndSinksTest, PreviewSinkTurnsTheRendererGPUChoiceOffAndFollowsThePipeline)
{
    auto pipeline = Start();
    // One call makes two sinks: the preview sink, found as type 1, and its renderer, found as type
    // 3. Only the first is looked for among the processor's video sinks.
    ASSERT_TRUE(pipeline->AddPreviewSink(0x1234, true).Succeeded());
    auto previewSink = FindSink<KTAVSink>(1, pipeline);
    auto renderer = FindSink<KTAVTestVideoRenderer>(3, pipeline);
    ASSERT_TRUE(previewSink && renderer);
    EXPECT_FALSE(renderer->GetAutoSelectGPU());
    EXPECT_TRUE(Contains(pipeline->GetProcessor()->GetVideoSinks(), previewSink));
    EXPECT_EQ(previewSink->GetUnitState(), KTAVUnitStatePaused);
    ASSERT_TRUE(pipeline->SetUnitState(KTAVUnitStateRunning).Succeeded());
    EXPECT_EQ(previewSink->GetUnitState(), KTAVUnitStateRunning);

    auto other = Start();
    ASSERT_TRUE(other->AddPreviewSink(0, false).Succeeded());
    // The counterpart: added with false, the renderer keeps choosing its GPU itself.
    EXPECT_TRUE(FindSink<KTAVTestVideoRenderer>(3, other)->GetAutoSelectGPU());
}

TEST_F(KTAVPipelineSourcesAndSinksTest, PreviewSinkWithoutItsRendererFails)
{
    KTAVScopedPreviewPipelineUnits withoutRenderer(KTAVScopedPreviewPipelineUnits::Leave{true, false});
    auto pipeline = Start();
    EXPECT_EQ(pipeline->AddPreviewSink(0, true).GetCode(), KTAVResult::ErrUnknownUnit);
    // The failed call must leave nothing half made: no video sink at the processor and no sink of
    // this pipeline at the manager.
    EXPECT_TRUE(pipeline->GetProcessor()->GetVideoSinks().empty());
    EXPECT_TRUE(mManager->GetSinkDescriptors(pipeline).empty());
}

// The renderer's limits: the limit or the lower canvas, and frame skipping
// from a canvas rate at least 1.1 times the limit.
TEST_F(KTAVPipelineSourcesAndSinksTest, RendererLimitsFollowTheSettingsAndTheCanvas)
{
    // The limits are the pair that should apply, whichever settings they are written to. A
    // 1280x720 canvas lowers a 1920x1080 limit to its own size, while a 0x0 canvas is ignored and
    // the limit stands. Against a 30 fps limit, skipping begins at 30 * 1.1 = 33, so 33 skips and
    // 32 does not.
    struct Case {
        KTCSizeInteger limit;
        KTCSizeInteger canvas;
        double canvasRate;
        double limitRate;
        bool recording;
        KTCSizeInteger maximum;
        bool skip;
    } const cases[] = {
        {{1920, 1080}, {1280, 720}, 60.0, 60.0, false, {1280, 720}, false},
        {{1280, 720}, {1920, 1080}, 60.0, 60.0, false, {1280, 720}, false},
        {{3840, 2160}, {0, 0}, 60.0, 60.0, false, {3840, 2160}, false},
        {{1920, 1080}, {1920, 1080}, 60.0, 30.0, false, {1920, 1080}, true},
        {{1920, 1080}, {1920, 1080}, 33.0, 30.0, false, {1920, 1080}, true},
        {{1920, 1080}, {1920, 1080}, 32.0, 30.0, false, {1920, 1080}, false},
        // While the preview records, the recording limits apply.
        {{640, 360}, {1920, 1080}, 60.0, 30.0, true, {640, 360}, true},
    };
    KTAVScopedUnitType recorders = KTAVScopedUnitType::RecordingSink(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit.ToString() + " on " + c.canvas.ToString() + " at " + std::to_string(c.canvasRate) +
                     (c.recording ? " recording" : ""));
        auto pipeline = Start();
        ASSERT_TRUE(pipeline->AddPreviewSink(0, true).Succeeded());
        if (c.recording) {
            KTAVUnitPtr recorder;
            // A type 2 sink owned by the pipeline is what makes the preview count as recording; no
            // real recording is started.
            ASSERT_TRUE(mManager->CreateSink({2, 0, false, false}, recorder, pipeline, true).Succeeded());
        }
        KTAVManagerTesting::SetCanvasSize(c.canvas);
        KTAVManagerTesting::SetCanvasFramerate(c.canvasRate);
        KTAVEngineSettings settings;
        // The pair that should not apply gets 3840x2160 at 60 fps, so using it by mistake shows.
        // In the recording case it would give the canvas size 1920x1080 without skipping, instead
        // of 640x360 with skipping.
        settings.maxPreviewResolution = c.recording ? KTCSizeInteger{3840, 2160} : c.limit;
        settings.maxPreviewFramerateFps = c.recording ? 60.0 : c.limitRate;
        settings.maxPreviewDuringRecordingResolution = c.recording ? c.limit : KTCSizeInteger{3840, 2160};
        settings.maxPreviewDuringRecordingFrameRateFps = c.recording ? c.limitRate : 60.0;
        settings.showFrameRateOverlayInPreview = true;

        ASSERT_EQ(pipeline->UpdateVideoRendererSettings(settings, false).GetCode(), KTAVResult::Ok);
        auto renderer = FindSink<KTAVTestVideoRenderer>(3, pipeline);
        EXPECT_EQ(renderer->GetMaximumResolution(), c.maximum);
        EXPECT_EQ(renderer->GetSkipFrames(), c.skip);
        EXPECT_TRUE(renderer->GetShowFrameRateOverlay());
        EXPECT_FALSE(renderer->GetEnableRendering());
        // Taken down within the loop so that the next case starts without this pipeline and its
        // sinks at the manager. The fixture still holds it and deinitialises it once more in
        // teardown.
        pipeline->Deinit();
        mManager->RemovePipeline(pipeline);
    }
}

TEST_F(KTAVPipelineSourcesAndSinksTest, EnableRenderingIsToldOnEveryCallAndNeedsARenderer)
{
    auto pipeline = Start();
    const KTAVEngineSettings settings;
    // Without a renderer there is nothing to apply the settings to, and the call fails instead of
    // passing silently.
    EXPECT_EQ(pipeline->UpdateVideoRendererSettings(settings, true).GetCode(), KTAVResult::ErrUnknown);

    ASSERT_TRUE(pipeline->AddPreviewSink(0, true).Succeeded());
    auto renderer = FindSink<KTAVTestVideoRenderer>(3, pipeline);
    KTAVTestChangeObserver observer;
    for (const std::string& name : {kKTAVPropEnableRendering, kKTAVPropVideoRendererMaximumResolution})
        renderer->AddPropertyObserver(KVOItem::FromPointer(&observer), name);
    ASSERT_TRUE(pipeline->UpdateVideoRendererSettings(settings, true).Succeeded());
    // Exactly the same call again: enabling is told a second time although the value stays true,
    // while the unchanged maximum resolution stays silent.
    ASSERT_TRUE(pipeline->UpdateVideoRendererSettings(settings, true).Succeeded());
    EXPECT_EQ(observer.Count(kKTAVPropEnableRendering), 2u);
    // The other values are told only when they change: once.
    EXPECT_EQ(observer.Count(kKTAVPropVideoRendererMaximumResolution), 1u);
    // The renderer outlives the local observer, so both registrations are taken off before the
    // test returns.
    for (const std::string& name : {kKTAVPropEnableRendering, kKTAVPropVideoRendererMaximumResolution})
        renderer->RemovePropertyObserver(KVOItem::FromPointer(&observer), name);
}

} // namespace
