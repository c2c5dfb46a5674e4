#include "engine/core/KTAVConstantsProperties.h"
#include "engine/pipelines/KTAVProcessor.h"
#include "tests/engine/pipelines/KTAVPipelinePreviewTest.h"
#include "tests/support/KTAVTestAudioRenderer.h"
#include "tests/support/KTAVTestChangeObserver.h"
#include "tests/support/KTAVTestMP4Multiplexer.h"
#include "tests/support/KTAVTestNDISink.h"
#include "tests/support/KTAVTestPreviewSink.h"
#include "tests/support/KTAVTestVideoRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// Bits of the record's outputSinks, to be combined with |: NDI and Corvane together give 3.
constexpr int32_t kNDIBit = 1;
constexpr int32_t kCorvaneBit = 2;

// Keeps the order of the descriptors, so a comparison with a list of IDs also checks the order of
// the routing.
std::vector<std::string> IDsOf(const std::vector<KTAVSourceDescriptor>& descriptors)
{
    std::vector<std::string> ids;
    for (const auto& descriptor : descriptors)
        ids.push_back(descriptor.mID);
    return ids;
}

// A multiset makes the comparison independent of the order in which sinks were registered, yet
// still notices a sink type that was built twice.
std::multiset<int32_t> SinkTypesOf(const std::vector<KTAVSinkUnitDescriptor>& sinks)
{
    std::multiset<int32_t> types;
    for (const auto& sink : sinks)
        types.insert(sink.mSinkType);
    return types;
}

class KTAVPipelinePreviewUnitsTest : public KTAVPipelinePreviewTest {
protected:
    // Counts descriptors instead of using FindSource, which hands back a single unit and so could
    // not show that a source was added twice.
    size_t CountSources(const KTAVUnitPtr& pipeline, int32_t sourceType)
    {
        const auto sources = mManager->GetSourceDescriptors(pipeline);
        return static_cast<size_t>(std::count_if(sources.begin(), sources.end(),
                                                 [&](const auto& s) { return s.mSourceType == sourceType; }));
    }
    // Settings for an applied change: the pipeline's own with a change.
    static KTAVEngineSettings Changed(const std::shared_ptr<KTAVPipelinePreview>& pipeline,
                                      const std::function<void(KTAVEngineSettings&)>& change)
    {
        // Starting from the pipeline's current settings keeps what earlier steps applied: a second
        // change that names one field leaves a flag switched on before as it was.
        KTAVEngineSettings settings = pipeline->GetSettings();
        change(settings);
        return settings;
    }
};

// Construction and properties.

TEST_F(KTAVPipelinePreviewUnitsTest, NewPipelineKeepsItsRecordAndTwoWritableProperties)
{
    KTAVPipelinePreviewParams params = Params(kCaptureSourceType, kNDIBit);
    params.previewTarget = 0x77;
    params.callerFlag = true;
    params.liveCommentaryActivated = true;
    // Neither registered nor initialised: what follows has to hold straight after construction,
    // and 0x77 is merely stored.
    auto pipeline = std::make_shared<KTAVPipelinePreview>(params);
    EXPECT_EQ(pipeline->GetFriendlyName(), "KTAVPipelinePreview");
    EXPECT_EQ(pipeline->GetPipelineType(), KTAVPipelineTypePreview);
    // The concurrency test waits for threads named "config.KTAVPipe", the first 15 characters of
    // this name, so the two have to change together.
    EXPECT_EQ(pipeline->GetConfigurationQueueName(), "config.KTAVPipeline(type=1)");
    const KTAVPipelinePreviewParams kept = pipeline->GetParams();
    EXPECT_EQ(kept.previewTarget, 0x77u);
    EXPECT_TRUE(kept.callerFlag);
    EXPECT_TRUE(kept.liveCommentaryActivated);
    EXPECT_EQ(kept.mainSourceType, kCaptureSourceType);
    EXPECT_TRUE(pipeline->HasProperty(kKTAVPropHasWorkingSource));

    // One observer serves both properties. It counts by name, so the second round starts from zero
    // again.
    KTAVTestChangeObserver observer;
    for (const std::string& name : {kKTAVPropIsLibraryDirty, kKTAVPropPreviewIsLive}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(pipeline->GetBoolProperty(name));
        EXPECT_FALSE(pipeline->IsPropertyReadOnly(name));
        pipeline->AddPropertyObserver(KVOItem::FromPointer(&observer), name);
        pipeline->SetBoolProperty(name, true);
        EXPECT_TRUE(pipeline->GetBoolProperty(name));
        EXPECT_EQ(observer.Count(name), 1u);
        // The observer was handed over as a plain pointer and is destroyed before the pipeline,
        // being declared later, so it is taken off while both exist.
        pipeline->RemovePropertyObserver(KVOItem::FromPointer(&observer), name);
    }
}

TEST_F(KTAVPipelinePreviewUnitsTest, ManagerSetsPreviewIsLiveOnThePreviewPipeline)
{
    // No preview pipeline is registered yet, so the manager has nothing to set the property on and
    // says so. The same call succeeds after MakePreview.
    EXPECT_EQ(mManager->SetPlaybackLive(true).GetCode(), KTAVResult::ErrNotFound);
    auto pipeline = MakePreview(Params(0, 0));
    ASSERT_TRUE(mManager->SetPlaybackLive(true).Succeeded());
    EXPECT_TRUE(pipeline->GetPreviewIsLive());
    ASSERT_TRUE(mManager->SetPlaybackLive(false).Succeeded());
    EXPECT_FALSE(pipeline->GetPreviewIsLive());
}

// Building the units.

TEST_F(KTAVPipelinePreviewUnitsTest, RecordWithoutSourceOrOutputsBuildsThePreviewSinkAlone)
{
    KTAVPipelinePreviewParams params = Params(0, 0);
    params.previewTarget = 0x77;
    auto pipeline = MakePreview(params);
    EXPECT_EQ(pipeline->GetUnitState(), KTAVUnitStatePaused);
    // The one preview sink brings two more units: 1 is the preview sink, 3 the video renderer and
    // 5 the audio renderer.
    EXPECT_EQ(SinkTypesOf(mManager->GetSinkDescriptors(pipeline)), (std::multiset<int32_t>{1, 3, 5}));
    EXPECT_TRUE(mManager->GetSourceDescriptors(pipeline).empty());
    auto previewSink = FindSink<KTAVTestPreviewSink>(1, pipeline);
    ASSERT_TRUE(previewSink);
    EXPECT_EQ(previewSink->GetPreviewTarget(), 0x77u);
    EXPECT_FALSE(FindSink<KTAVTestVideoRenderer>(3, pipeline)->GetAutoSelectGPU());
    // Three sinks are registered, but the processor counts a single video sink.
    EXPECT_EQ(pipeline->GetProcessor()->GetVideoSinks().size(), 1u);
}

TEST_F(KTAVPipelinePreviewUnitsTest, MainSourceAndOutputSinksOfTheRecord)
{
    // The platform makes no second Corvane output sink: that is not reported.
    auto pipeline = MakePreview(Params(kCaptureSourceType, kNDIBit | kCorvaneBit));
    // The mask 1 | 2 asks for two outputs, but 8, the NDI sink, is the one addition to the usual
    // 1, 3 and 5. MakePreview has also checked that the start succeeded, so the absent Corvane
    // sink does not fail it.
    EXPECT_EQ(SinkTypesOf(mManager->GetSinkDescriptors(pipeline)), (std::multiset<int32_t>{1, 3, 5, 8}));
    auto main = FindSource<KTAVSource>(kCaptureSourceType, 1, pipeline);
    ASSERT_TRUE(main);
    EXPECT_TRUE(pipeline->GetHasWorkingSource());
    auto ndi = FindSink<KTAVTestNDISink>(8, pipeline);
    ASSERT_TRUE(ndi);
    // The NDI sink already runs although the pipeline has been started as paused and nobody has
    // set it running.
    EXPECT_EQ(ndi->GetUnitState(), KTAVUnitStateRunning);

    // Both the preview sink and the NDI sink hear the main source.
    auto previewSink = FindSink<KTAVTestPreviewSink>(1, pipeline);
    // Routing is kept for each sink under its object ID, so the two sinks are asked separately.
    EXPECT_EQ(IDsOf(pipeline->GetAudioMixerRouting(previewSink->GetObjectID())),
              std::vector<std::string>{main->GetObjectID()});
    EXPECT_EQ(IDsOf(pipeline->GetAudioMixerRouting(ndi->GetObjectID())),
              std::vector<std::string>{main->GetObjectID()});
}

TEST_F(KTAVPipelinePreviewUnitsTest, FailuresOfTheMainSourceOrThePreviewSinkFailTheStart)
{
    // Handing over a result makes MakePreview report the outcome instead of expecting success.
    KTAVResult result = KTAVResult::Ok;
    // No source is registered for type 99. The failure must leave no sinks behind, neither the
    // preview sink nor the NDI sink the record asks for.
    auto withoutSource = MakePreview(Params(99, kNDIBit), &result);
    EXPECT_EQ(result.GetCode(), KTAVResult::ErrUnknown);
    EXPECT_FALSE(withoutSource->IsInitialized());
    EXPECT_TRUE(mManager->GetSinkDescriptors(withoutSource).empty());

    KTAVScopedPreviewPipelineUnits withoutRenderer(KTAVScopedPreviewPipelineUnits::Leave{true, false});
    auto withoutPreview = MakePreview(Params(kCaptureSourceType, kNDIBit), &result);
    EXPECT_EQ(result.GetCode(), KTAVResult::ErrUnknownUnit);
    EXPECT_FALSE(withoutPreview->IsInitialized());
    EXPECT_TRUE(mManager->GetSinkDescriptors(withoutPreview).empty());
    // The capture source of this record can be made, so this also shows that a failure on the sink
    // side leaves no source registered.
    EXPECT_TRUE(mManager->GetSourceDescriptors(withoutPreview).empty());
}

// Default audio.

TEST_F(KTAVPipelinePreviewUnitsTest, MonitoredLiveCommentaryReachesThePreviewSinkOnly)
{
    struct Case {
        bool monitoring;
        bool commentaryHeard;
    } const cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.monitoring);
        // Set before the pipeline is made, since this path notifies nobody.
        SetManagerSettings([&](auto& s) {
            s.isLiveCommentaryActivated = true;
            s.liveCommentaryEnableMonitoring = c.monitoring;
        });
        auto pipeline = MakePreview(Params(kCaptureSourceType, kNDIBit));
        // The test makes no SelectDefaultAudio call of its own: the routing has to be up to date
        // once the source has been added.
        ASSERT_TRUE(pipeline->AddExtraSource().Succeeded());
        auto main = FindSource<KTAVSource>(kCaptureSourceType, 1, pipeline);
        // Type 2 with usage 2 finds the live commentary; the main source above is found under
        // usage 1.
        auto commentary = FindSource<KTAVSource>(2, 2, pipeline);
        ASSERT_TRUE(main && commentary);

        // With monitoring on, the preview sink hears main, then commentary; with it off, main
        // alone. The NDI sink hears main alone in both cases.
        std::vector<std::string> heard{main->GetObjectID()};
        if (c.commentaryHeard)
            heard.push_back(commentary->GetObjectID());
        EXPECT_EQ(IDsOf(pipeline->GetAudioMixerRouting(FindSink<KTAVSink>(1, pipeline)->GetObjectID())), heard);
        EXPECT_EQ(IDsOf(pipeline->GetAudioMixerRouting(FindSink<KTAVSink>(8, pipeline)->GetObjectID())),
                  std::vector<std::string>{main->GetObjectID()});
        // Taken down and removed so that the next case does not share the manager with this
        // pipeline. The fixture still lists it and calls Deinit on it once more at the end.
        pipeline->Deinit();
        mManager->RemovePipeline(pipeline);
    }
}

TEST_F(KTAVPipelinePreviewUnitsTest, DefaultAudioFailures)
{
    // No main source.
    EXPECT_EQ(MakePreview(Params(0, 0))->SelectDefaultAudio().GetCode(), KTAVResult::ErrInvalidState);
    // The pipeline was made inside the expression above and has no name here; the last entry of
    // the fixture's list is the way to reach it.
    mManager->RemovePipeline(mPipelines.back());

    // No preview sink: the NDI sink is not routed either.
    KTAVPipelinePreviewParams params = Params(kCaptureSourceType, kNDIBit);
    params.createPreviewSink = false;
    auto withoutPreview = MakePreview(params);
    EXPECT_EQ(withoutPreview->SelectDefaultAudio().GetCode(), KTAVResult::ErrNotFound);
    // The main source and the NDI sink both exist, so an empty routing shows that a missing
    // preview sink stops the selection as a whole, not just its own part.
    EXPECT_TRUE(withoutPreview->GetAudioMixerRouting(FindSink<KTAVSink>(8, withoutPreview)->GetObjectID()).empty());
    mManager->RemovePipeline(withoutPreview);

    // Monitored live commentary without its source: incomplete, routing unchanged.
    auto pipeline = MakePreview(Params(kCaptureSourceType, 0));
    const std::string previewID = FindSink<KTAVSink>(1, pipeline)->GetObjectID();
    // Compares the exact code, because OkButIncomplete, expected further down, is a different kind
    // of Ok.
    ASSERT_TRUE(pipeline->SelectDefaultAudio().IsCode(KTAVResult::Ok));
    const auto before = IDsOf(pipeline->GetAudioMixerRouting(previewID));
    ASSERT_EQ(before.size(), 1u);
    // Changes the manager's copy alone, after the pipeline was started. That the next call answers
    // differently shows that SelectDefaultAudio goes by the manager's settings and not by those
    // last applied to the pipeline.
    SetManagerSettings([](auto& s) {
        s.isLiveCommentaryActivated = true;
        s.liveCommentaryEnableMonitoring = true;
    });
    EXPECT_EQ(pipeline->SelectDefaultAudio().GetCode(), KTAVResult::OkButIncomplete);
    EXPECT_EQ(IDsOf(pipeline->GetAudioMixerRouting(previewID)), before);
}

// Settings applied to the units.

TEST_F(KTAVPipelinePreviewUnitsTest, SettingsReachTheSourcesRenderersAndNDISink)
{
    // Differs from the fixture's 60, so that the 50 found at the capture source below can be told
    // from the usual canvas rate.
    KTAVManagerTesting::SetCanvasFramerate(50.0);
    auto pipeline = MakePreview(Params(kCaptureSourceType, kNDIBit));
    const KTAVEngineSettings settings = Changed(pipeline, [](auto& s) {
        s.enableVideoRendering = false;
        s.showFrameRateOverlayInPreview = true;
        s.corvane.maxResolutionWidth = 1280;
        s.corvane.maxResolutionHeight = 720;
        // Three frame rates are in play: the canvas gives the capture source 50, while this limit
        // gives the NDI sink 25 and leaves the source alone.
        s.corvane.maxFramerateFps = 25.0;
    });
    pipeline->ApplyConfiguration(settings);

    auto main = FindSource<KTAVTestCaptureSource>(kCaptureSourceType, 1, pipeline);
    EXPECT_EQ(main->GetDeviceMaxFrameRate(), 50.0);
    auto renderer = FindSink<KTAVTestVideoRenderer>(3, pipeline);
    // The preview pipeline obeys the setting, whereas the playback pipeline renders regardless of
    // it.
    EXPECT_FALSE(renderer->GetEnableRendering());
    EXPECT_TRUE(renderer->GetShowFrameRateOverlay());
    auto ndi = FindSink<KTAVTestNDISink>(8, pipeline);
    EXPECT_EQ(ndi->GetMaximumResolution(), (KTCSizeInteger{1280, 720}));
    EXPECT_EQ(ndi->GetMaximumFrameRate(), 25.0);
    EXPECT_EQ(pipeline->GetSettings().corvane.maxFramerateFps, 25.0);
}

TEST_F(KTAVPipelinePreviewUnitsTest, AudioRendererMuteIsToldOnEveryChange)
{
    // Muted means audioMute or no audio processing: {false, false} is muted although nobody asked
    // for mute, and {false, true} is the one audible case.
    struct Case {
        bool audioMute;
        bool audioProcessing;
        bool muted;
    } const cases[] = {{false, true, false}, {true, true, true}, {false, false, true}, {true, false, true}};
    auto pipeline = MakePreview(Params(0, 0));
    auto audioRenderer = FindSink<KTAVTestAudioRenderer>(5, pipeline);
    KTAVTestChangeObserver observer;
    audioRenderer->AddPropertyObserver(KVOItem::FromPointer(&observer), kKTAVPropAudioMute);
    size_t told = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.audioMute) + std::to_string(c.audioProcessing));
        // Something else changes too, so that every case is a change.
        pipeline->ApplyConfiguration(Changed(pipeline, [&](auto& s) {
            s.audioMute = c.audioMute;
            s.enableAudioProcessing = c.audioProcessing;
            s.liveCommentaryAudioGain += 1.0;
        }));
        EXPECT_EQ(audioRenderer->GetAudioMute(), c.muted);
        // The count grows by one in each case, even where the value stays: the last three cases
        // are all muted, yet the observer must have heard 2, 3 and 4 notifications.
        EXPECT_EQ(observer.Count(kKTAVPropAudioMute), ++told);
    }
    audioRenderer->RemovePropertyObserver(KVOItem::FromPointer(&observer), kKTAVPropAudioMute);
}

TEST_F(KTAVPipelinePreviewUnitsTest, DeviceStandbyFollowsThePreviewPageAndPlayback)
{
    // The first half of the request is true when playback is in standby or the preview page is not
    // selected; the second half is true when playback is not in standby. So {false, false} gives
    // {true, true}, and with playback in standby the page makes no difference: {true, false} both
    // times.
    struct Case {
        bool playbackStandby;
        bool previewPageSelected;
        std::pair<bool, bool> request;
    } const cases[] = {
        {false, true, {false, true}},
        {false, false, {true, true}},
        {true, true, {true, false}},
        {true, false, {true, false}},
    };
    auto pipeline = MakePreview(Params(0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.playbackStandby) + std::to_string(c.previewPageSelected));
        // Has to be set before the settings are applied, because the request is made while they
        // are being applied.
        KTAVManagerTesting::SetTimeshiftPlaybackActive(c.playbackStandby);
        pipeline->ApplyConfiguration(Changed(pipeline, [&](auto& s) {
            s.previewPageSelected = c.previewPageSelected;
            s.liveCommentaryAudioGain += 1.0;
        }));
        // Requests pile up over the cases, so the newest one is compared.
        const auto requests = KTAVManagerTesting::GetDeviceStandbyRequests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back(), c.request);
    }
}

TEST_F(KTAVPipelinePreviewUnitsTest, LiveCommentarySourceIsAddedOnceAndRemovedOnce)
{
    auto pipeline = MakePreview(Params(kCaptureSourceType, kNDIBit));
    // Set running before the commentary exists, so that the state found on the new source must
    // have come from the pipeline.
    ASSERT_TRUE(pipeline->SetUnitState(KTAVUnitStateRunning).Succeeded());
    pipeline->ApplyConfiguration(Changed(pipeline, [](auto& s) { s.isLiveCommentaryActivated = true; }));
    // Live commentary is still on in these settings, so this second application would add another
    // source if the pipeline did not remember the first.
    pipeline->ApplyConfiguration(Changed(pipeline, [](auto& s) { s.liveCommentaryForceMono = true; }));
    EXPECT_EQ(CountSources(pipeline, 2), 1u);
    EXPECT_TRUE(pipeline->GetExtraSourceAdded());
    EXPECT_TRUE(pipeline->GetParams().liveCommentaryActivated);
    auto commentary = FindSource<KTAVSource>(2, 2, pipeline);
    ASSERT_TRUE(commentary);
    // It takes the pipeline's state.
    EXPECT_EQ(commentary->GetUnitState(), KTAVUnitStateRunning);
    // A direct call meets the same memory: the source is there, nothing changes and the result
    // says so.
    EXPECT_EQ(pipeline->AddExtraSource().GetCode(), KTAVResult::OkNoDataChanged);

    pipeline->ApplyConfiguration(Changed(pipeline, [](auto& s) { s.isLiveCommentaryActivated = false; }));
    EXPECT_EQ(CountSources(pipeline, 2), 0u);
    // The pointer taken earlier keeps the removed source alive, which lets the test see that it
    // was deinitialised and not just dropped from the manager's list.
    EXPECT_FALSE(commentary->IsInitialized());
    EXPECT_FALSE(pipeline->GetParams().liveCommentaryActivated);
    EXPECT_EQ(pipeline->RemoveExtraSource().GetCode(), KTAVResult::OkNoDataChanged);
}

TEST_F(KTAVPipelinePreviewUnitsTest, LiveCommentaryConverterTakesTheMonoSetting)
{
    // The filter type of the converter is replaced by one that records the properties set on it.
    KTAVScopedUnitType converters = KTAVScopedUnitType::RecordingFilter(6);
    SetManagerSettings([](auto& s) { s.liveCommentaryForceMono = true; });
    auto pipeline = MakePreview(Params(kCaptureSourceType, 0));
    // Here the manager adds the source, not the pipeline's own handling of settings.
    ASSERT_TRUE(mManager->AddPreviewLiveCommentarySource().Succeeded());
    auto commentary = FindSource<KTAVSource>(2, 2, pipeline);
    ASSERT_TRUE(commentary);
    KTAVUnitPtr unit;
    // The commentary source is the owner, not the pipeline: the mono setting has to find the
    // converter through its source.
    ASSERT_TRUE(mManager->CreateFilter({6, false}, unit, commentary, true).Succeeded());
    auto converter = std::dynamic_pointer_cast<KTAVRecordingTestFilter>(unit);

    // Names the activation alone; the mono setting was put into the manager's settings before the
    // pipeline was made.
    pipeline->ApplyConfiguration(Changed(pipeline, [](auto& s) { s.isLiveCommentaryActivated = true; }));
    EXPECT_EQ(converter->Recorded(kKTAVPropAudioConverterMonoMix), "true");
    // The source added through the manager counts as the pipeline's own, so switching commentary
    // on does not add a second one.
    EXPECT_EQ(CountSources(pipeline, 2), 1u);
    ASSERT_TRUE(mManager->RemovePreviewLiveCommentarySource().Succeeded());
    EXPECT_EQ(CountSources(pipeline, 2), 0u);
}

TEST_F(KTAVPipelinePreviewUnitsTest, LiveCommentarySourceThatCannotBeMadeIsNotTriedAgain)
{
    // Registers no way to create the commentary source for the length of this test.
    KTAVScopedUnitType noCommentary = KTAVScopedUnitType::Source(2, nullptr);
    auto pipeline = MakePreview(Params(kCaptureSourceType, 0));
    EXPECT_TRUE(pipeline->AddExtraSource().Succeeded());
    // The flag records that adding was tried, not that a source exists: it is true with zero
    // sources, which is why the second call reports OkNoDataChanged. Removing then succeeds
    // without a source and clears the flag.
    EXPECT_TRUE(pipeline->GetExtraSourceAdded());
    EXPECT_EQ(CountSources(pipeline, 2), 0u);
    EXPECT_EQ(pipeline->AddExtraSource().GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_TRUE(pipeline->RemoveExtraSource().Succeeded());
    EXPECT_FALSE(pipeline->GetExtraSourceAdded());
}

// Teardown and track sync.

TEST_F(KTAVPipelinePreviewUnitsTest, DeinitTakesTheAudioRendererAndTheNDISinkDown)
{
    auto pipeline = MakePreview(Params(kCaptureSourceType, kNDIBit));
    ASSERT_TRUE(pipeline->SetUnitState(KTAVUnitStateRunning).Succeeded());
    // The units and the processor are fetched before Deinit, since afterwards the manager lists no
    // sinks for the pipeline and GetProcessor returns null.
    auto audioRenderer = FindSink<KTAVTestAudioRenderer>(5, pipeline);
    auto ndi = FindSink<KTAVTestNDISink>(8, pipeline);
    auto processor = pipeline->GetProcessor();
    pipeline->Deinit();
    EXPECT_EQ(pipeline->GetUnitState(), KTAVUnitStateUninitialized);
    EXPECT_FALSE(audioRenderer->IsInitialized());
    EXPECT_FALSE(ndi->IsInitialized());
    EXPECT_FALSE(IsRegistered(ndi));
    EXPECT_FALSE(processor->IsInitialized());
    EXPECT_FALSE(pipeline->GetProcessor());
    EXPECT_TRUE(mManager->GetSinkDescriptors(pipeline).empty());
    EXPECT_TRUE(mManager->GetSourceDescriptors(pipeline).empty());
}

TEST_F(KTAVPipelinePreviewUnitsTest, TracksyncHandsTheSecondariesToTheLastPrimary)
{
    auto pipeline = MakePreview(Params(0, 0));
    std::vector<std::shared_ptr<KTAVTestMP4Multiplexer>> multiplexers;
    // Followers are the secondaries: entries 1 and 3 follow, 0 and 2 are primaries.
    for (bool follower : {false, true, false, true}) {
        KTAVUnitPtr unit;
        // Type numbers count separately for each kind of unit: 12 is a filter here and the file
        // player among the sources.
        ASSERT_TRUE(mManager->CreateFilter({12, false}, unit, pipeline, true).Succeeded());
        multiplexers.push_back(std::dynamic_pointer_cast<KTAVTestMP4Multiplexer>(unit));
        multiplexers.back()->SetTracksyncFollower(follower);
    }
    EXPECT_EQ(pipeline->UpdateTracksync().GetCode(), KTAVResult::Ok);
    // Entry 2, the last primary, gets both secondaries in the order in which they were created.
    // Entry 0 is a primary too but must end up without partners.
    const std::vector<std::shared_ptr<KTAVTracksyncInterface>> expected{multiplexers[1], multiplexers[3]};
    EXPECT_EQ(multiplexers[2]->GetPartners(), expected);
    for (size_t i : {0u, 1u, 3u}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(multiplexers[i]->GetPartners().empty());
    }
}

// Neither multiplexer is told to follow, so there is nothing to hand over. That is an ordinary
// outcome and gives Ok, and the two primaries are not linked to each other.
TEST_F(KTAVPipelinePreviewUnitsTest, TwoPrimariesWithoutSecondariesLinkNothing)
{
    auto pipeline = MakePreview(Params(0, 0));
    std::vector<std::shared_ptr<KTAVTestMP4Multiplexer>> multiplexers;
    for (int i = 0; i < 2; ++i) {
        KTAVUnitPtr unit;
        ASSERT_TRUE(mManager->CreateFilter({12, false}, unit, pipeline, true).Succeeded());
        multiplexers.push_back(std::dynamic_pointer_cast<KTAVTestMP4Multiplexer>(unit));
    }
    EXPECT_EQ(pipeline->UpdateTracksync().GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(multiplexers[0]->GetPartners().empty());
    EXPECT_TRUE(multiplexers[1]->GetPartners().empty());
}

} // namespace
