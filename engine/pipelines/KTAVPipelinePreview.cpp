/*
 * Builds the live pipeline's units and brings them in line with the engine settings.
 * InitPipelineUnits creates the main source and the sinks; each ConfigureVideoRenderer call then
 * pushes frame rate, rendering, mute, recorder and NDI values into units looked up through the
 * engine manager, adds or removes the live-commentary source and finally reroutes the audio.
 * Look-ups take the pointer from GetSelf as owner, and an empty pointer ends or skips the work.
 * mConfigurationMutex guards the parameter record and the extra-source flag, and is locked again
 * by nested calls on the same thread.
 */
#include "engine/pipelines/KTAVPipelinePreview.h"
#include "engine/core/KTAVConstantsUnitTypes.h"

#include "engine/containers/KTAVTracksyncInterface.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/manager/KTAVManager.h"
#include "engine/units/KTAVSource.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

constexpr int32_t kPreviewSinkType = 1;
constexpr int32_t kAudioRendererType = 5;
constexpr int32_t kNDISinkType = 8;
constexpr int32_t kAudioConverterType = 6;
constexpr int32_t kMP4MultiplexerType = 12;
constexpr int32_t kMainUsageType = 1;
constexpr int32_t kLiveCommentarySourceType = 2;
constexpr int32_t kLiveCommentaryUsageType = 2;
// Masks for the record's outputSinks: a value of 3 adds both output sinks, 2 only the Corvane
// sink, 0 neither.
constexpr int32_t kNDISinkBit = 1 << 0;
constexpr int32_t kCorvaneSinkBit = 1 << 1;

// Adding and removing the live-commentary source both build their descriptor here from the same
// type and usage; the other fields keep their defaults.
KTAVSourceDescriptor MakeSourceDescriptor(int32_t sourceType, int32_t usageType)
{
    KTAVSourceDescriptor descriptor;
    descriptor.mSourceType = sourceType;
    descriptor.mUsageType = usageType;
    return descriptor;
}

} // namespace

const KVCMap* KTAVPipelinePreview::GetPropertyList()
{
    // A function-local static: built once, also when two pipelines are
    // constructed at the same time.
    static const KVCMap* map = KVCMapBuilder<KTAVPipelinePreview>(KTAVPipeline::GetPropertyList())
                                   .Bool(kKTAVPropIsLibraryDirty, KVCPropertyAccessReadWrite,
                                         &KTAVPipelinePreview::SetIsLibraryDirty,
                                         &KTAVPipelinePreview::GetIsLibraryDirty)
                                   .Bool(kKTAVPropPreviewIsLive, KVCPropertyAccessReadWrite,
                                         &KTAVPipelinePreview::SetPreviewIsLive,
                                         &KTAVPipelinePreview::GetPreviewIsLive)
                                   .Build();
    return map;
}

KTAVPipelinePreview::KTAVPipelinePreview(const KTAVPipelinePreviewParams& params)
    : KTAVPipeline(KTAVPipelineTypePreview, KTAVPipelinePreview::GetPropertyList()),
      mParams(params)
{
    SetFriendlyName("KTAVPipelinePreview");
}

KTAVPipelinePreview::~KTAVPipelinePreview()
{
    // Has to run in this destructor: once the body ends, this class's members are destroyed and
    // virtual calls no longer reach its overrides.
    Shutdown();
}

void KTAVPipelinePreview::UpdateObserver(const std::string& /*key*/, KTAVPropertyKVPair /*pair*/,
                                         KVCProperty* /*property*/)
{
}

KTAVPipelinePreviewParams KTAVPipelinePreview::GetParams() const
{
    // ConfigureVideoRenderer writes the live-commentary fields under this mutex, so the copy is
    // made under it too and cannot mix old and new values.
    CNoxThreadMutexLocker locker(mConfigurationMutex);
    return mParams;
}

bool KTAVPipelinePreview::GetPreviewParameters(KTAVPipelinePreviewParams* parameters) const
{
    // A null pointer is allowed: the caller then gets the answer true without a copy.
    if (parameters != nullptr)
        *parameters = GetParams();
    return true;
}

bool KTAVPipelinePreview::GetExtraSourceAdded() const
{
    CNoxThreadMutexLocker locker(mConfigurationMutex);
    return mExtraSourceAdded;
}

KTAVResult KTAVPipelinePreview::InitPipelineUnits()
{
    KTAVResult result = KTAVResult::Ok;
    // Type 0 leaves the result at Ok, so a pipeline without a main source still gets its sinks.
    if (mParams.mainSourceType != 0) {
        result = AddSource(MakeSourceDescriptor(mParams.mainSourceType, kMainUsageType)) ? KTAVResult::Ok
                                                                                          : KTAVResult::ErrUnknown;
    }
    // A main source that could not be made stops the sinks as well. A failed preview sink does not
    // stop the output sinks, because the result is not tested again before them; it is still what
    // the method returns.
    if (result.Succeeded()) {
        if (mParams.createPreviewSink)
            result = AddPreviewSink(mParams.previewTarget, true);
        if ((mParams.outputSinks & kNDISinkBit) != 0)
            AddNDISink();
        if ((mParams.outputSinks & kCorvaneSinkBit) != 0)
            AddCorvaneSink();
    }
    return result;
}

KTAVResult KTAVPipelinePreview::SelectDefaultAudio()
{
    KTAVManager* manager = KTAVManager::GetInstance();
    KTAVUnitPtr self = GetSelf();
    if (!self) {
        // Being destroyed: look-ups without an owner would reach other pipelines.
        return KTAVResult::ErrInvalidState;
    }

    std::vector<KTAVSourceDescriptor> sources;
    KTAVResult commentaryStatus = KTAVResult::OkButIncomplete;
    KTAVSourceDescriptor mainSource;
    KTAVResult result = manager->FindMainSourceDescriptor(GetObjectID(), mainSource);
    if (result.Succeeded()) {
        // A look-up can succeed and still bring a descriptor of usage 0, which counts here as no
        // main source.
        if (mainSource.mUsageType != 0)
            sources.push_back(mainSource);
        else
            result = KTAVResult::ErrNotFound;
    }

    if (result.Succeeded()) {
        const KTAVEngineSettings settings = manager->GetEngineSettings();
        // Both switches are needed: commentary that is activated but not monitored stays out of
        // the preview sink's mix.
        if (settings.isLiveCommentaryActivated && settings.liveCommentaryEnableMonitoring) {
            KTAVSourceDescriptor commentary;
            result = manager->FindLiveCommentarySourceDescriptor(GetObjectID(), commentary);
            if (result.Succeeded() && commentary.mUsageType != 0) {
                sources.push_back(commentary);
            } else {
                KTAVAssertionFailed();
                commentaryStatus = KTAVResult::ErrNotFound;
            }
        }
    }

    KTAVUnitPtr previewSink;
    if (result.Succeeded())
        result = manager->FindSink(kPreviewSinkType, previewSink, self, std::string());
    if (result.Succeeded())
        result = ConfigureAudioMixerRouting(sources, previewSink->GetObjectID());

    // The output sinks hear the main source alone.
    KTAVResult routingStatus = KTAVResult::Ok;
    if (result.Succeeded()) {
        for (const KTAVSinkUnitDescriptor& sink : manager->GetSinkDescriptors(self)) {
            if (!sink.mOutputFlag)
                continue;
            // Passes no source list, unlike the preview routing above, so monitored commentary is
            // not handed to the output sinks.
            const KTAVResult routed = ConfigureAudioMixerRoutingForSink(sink.mID);
            if (!routed.Succeeded()) {
                // The loop goes on so that the remaining sinks are still routed; the failure shows
                // in the returned code as OkButIncomplete.
                routingStatus = routed;
                routed.LogIfFailed("SelectDefaultAudio()");
            }
        }
    }

    if (!commentaryStatus.Succeeded() || !routingStatus.Succeeded())
        result.SetCode(KTAVResult::OkButIncomplete);
    return result;
}

void KTAVPipelinePreview::ConfigureVideoRenderer(const KTAVEngineSettings& settings)
{
    CNoxThreadMutexLocker locker(mConfigurationMutex);
    KTAVManager* manager = KTAVManager::GetInstance();
    KTAVUnitPtr self = GetSelf();
    // Without a shared pipeline the look-ups below, which take it as owner,
    // would reach the units of every pipeline.
    if (!self)
        return;

    // Called without a path argument, for its yes or no alone: the answer steers rendering, mute
    // and the recorders below.
    const bool recording = GetMainRecordingFullPath();
    const double rate = manager->GetCanvasFramerate(self, false);

    // Sources deliver no faster than the canvas takes pictures.
    for (const KTAVSourceDescriptor& descriptor : manager->GetSourceDescriptors(self)) {
        KTAVUnitPtr unit = manager->FindUnitByID(descriptor.mID);
        // The cast only checks the type. A unit that is no longer found gives a null pointer,
        // fails the cast too and is never dereferenced.
        if (dynamic_cast<KTAVSource*>(unit.get()) != nullptr)
            unit->SetDoubleProperty(kKTAVPropDeviceMaxFrameRate, rate);
        else
            KTAVAssertionFailed();
    }

    // With rendering enabled, a running main recording and enablePreviewDuringRecording off, this
    // is true && (false || false), so the preview stops rendering until a later call finds no
    // recording.
    const bool rendering =
        settings.enableVideoRendering && (!recording || settings.enablePreviewDuringRecording);
    const KTAVResult rendererResult = UpdateVideoRendererSettings(settings, rendering);

    const bool playbackStandby = manager->IsTimeshiftPlaybackActive();
    // With timeshift playback active the arguments are (true, false), whatever page is selected.
    // Without it they are (false, true) on the preview page and (true, true) elsewhere.
    manager->UpdateDeviceStandby(playbackStandby || !settings.previewPageSelected, !playbackStandby);

    if (!rendererResult.Succeeded()) {
        KTAVAssertionFailed();
        rendererResult.LogIfFailed("ConfigureVideoRenderer()");
    }

    const bool audio = settings.enableAudioProcessing && (!recording || settings.enablePreviewDuringRecording);
    // Audio can be silenced without audioMute: during a recording with
    // enablePreviewDuringRecording off, audio is false and mute becomes true. The playback context
    // below gets the same value.
    const bool mute = settings.audioMute || !audio;
    KTAVUnitPtr audioRenderer;
    if (manager->FindSink(kAudioRendererType, audioRenderer, self, std::string()).Succeeded())
        audioRenderer->SetBoolProperty(kKTAVPropAudioMute, mute, true);
    if (manager->IsPlaybackContextActive())
        manager->SetPlaybackAudioMute(mute);

    // Recorders are looked up by recording ID, and those found all get the same flag, which
    // depends on the main recording and not on their own entry.
    for (const auto& entry : GetRecordings()) {
        KTAVUnitPtr recorder;
        if (manager->FindSink(kKTAVRecorderSinkType, recorder, self, entry.mMisc.mRecordingID).Succeeded())
            recorder->SetBoolProperty(kKTAVPropRecordingEnableRecording, recording);
    }

    KTAVUnitPtr ndiSink;
    // The NDI sink is optional, so a failed look-up just means there is nothing to limit.
    if (manager->FindSink(kNDISinkType, ndiSink, self, std::string()).Succeeded()) {
        ndiSink->SetSizeProperty(kKTAVPropCorvaneMaximumResolution,
                                 KTCSizeInteger{settings.corvane.maxResolutionWidth,
                                                settings.corvane.maxResolutionHeight});
        ndiSink->SetDoubleProperty(kKTAVPropCorvaneMaximumFrameRate, settings.corvane.maxFramerateFps);
    }

    // Stored so that GetParams reports the values last applied.
    mParams.liveCommentaryMonitoring = settings.liveCommentaryEnableMonitoring;
    mParams.liveCommentaryActivated = settings.isLiveCommentaryActivated;

    if (settings.isLiveCommentaryActivated) {
        // AddExtraSource locks mConfigurationMutex, which this method already holds, so the mutex
        // must stay one that its owner thread can lock again.
        if (!mExtraSourceAdded)
            AddExtraSource();
        KTAVSourceDescriptor commentary;
        if (manager->FindLiveCommentarySourceDescriptor(GetObjectID(), commentary).Succeeded()
            && commentary.mUsageType != 0) {
            KTAVUnitPtr source = manager->FindUnitByID(commentary.mID);
            KTAVUnitPtr converter;
            // The converter is searched with the commentary source as owner, not the pipeline, to
            // reach that source's own converter. The check on source comes first so that the
            // search is not made without an owner.
            if (source
                && manager->FindFilter(kAudioConverterType, converter, source, std::string()).Succeeded())
                converter->SetBoolProperty(kKTAVPropAudioConverterMonoMix,
                                           manager->GetEngineSettings().liveCommentaryForceMono);
        }
    } else {
        // Costs nothing when no commentary source was added: the call returns at its flag check.
        RemoveExtraSource();
    }

    // Needed even when no source was added or removed above, since a change of the monitoring
    // switch alone alters what the preview sink should hear.
    SelectDefaultAudio();
}

KTAVResult KTAVPipelinePreview::AddExtraSource()
{
    CNoxThreadMutexLocker locker(mConfigurationMutex);
    if (mExtraSourceAdded)
        return KTAVResult::OkNoDataChanged;
    std::shared_ptr<KTAVSource> source =
        AddSource(MakeSourceDescriptor(kLiveCommentarySourceType, kLiveCommentaryUsageType));
    // The source may join a pipeline that is already past its initial state, so it is given the
    // pipeline's current one.
    if (source)
        source->SetUnitState(GetUnitState());
    // Set also when the source could not be made, so that it is not tried
    // again at every settings change.
    mExtraSourceAdded = true;
    return SelectDefaultAudio();
}

KTAVResult KTAVPipelinePreview::RemoveExtraSource()
{
    CNoxThreadMutexLocker locker(mConfigurationMutex);
    if (!mExtraSourceAdded)
        return KTAVResult::OkNoDataChanged;
    RemoveSource(MakeSourceDescriptor(kLiveCommentarySourceType, kLiveCommentaryUsageType));
    // Clearing the flag lets the next activation try again, also after an attempt that produced no
    // source.
    mExtraSourceAdded = false;
    return SelectDefaultAudio();
}

void KTAVPipelinePreview::Deinit()
{
    // Stored before any child is taken down, so the pipeline already reads as uninitialized during
    // the teardown.
    StoreUnitState(KTAVUnitStateUninitialized);
    KTAVManager* manager = KTAVManager::GetInstance();
    // During destruction the pipeline's Deinit alone takes its children down:
    // the look-ups here would find no owner and reach the audio renderer and
    // the NDI sink of another pipeline.
    if (KTAVUnitPtr self = GetSelf()) {
        KTAVUnitPtr audioRenderer;
        if (manager->FindSink(kAudioRendererType, audioRenderer, self, std::string()).Succeeded())
            audioRenderer->Deinit();
        RemoveNDISink();
    }
    KTAVPipeline::Deinit();
}

KTAVResult KTAVPipelinePreview::UpdateTracksync()
{
    KTAVManager* manager = KTAVManager::GetInstance();
    KTAVUnitPtr self = GetSelf();
    // With no owner to search by, nothing is linked, and this counts as success, unlike in
    // SelectDefaultAudio.
    if (!self)
        return KTAVResult::Ok;
    std::shared_ptr<KTAVTracksyncInterface> primary;
    std::vector<std::shared_ptr<KTAVTracksyncInterface>> secondaries;
    for (const KTAVFilterUnitDescriptor& filter : manager->GetFilterDescriptors(self)) {
        if (filter.mFilterType != kMP4MultiplexerType)
            continue;
        // Gives null for a unit that is gone or does not offer the track-sync interface; such a
        // filter is skipped.
        auto multiplexer = std::dynamic_pointer_cast<KTAVTracksyncInterface>(manager->FindUnitByID(filter.mID));
        if (!multiplexer)
            continue;
        // Followers are collected first and linked after the loop, because the primary may come
        // later in the list: for follower, primary, follower, both followers still reach the
        // primary.
        if (multiplexer->IsTracksyncFollower()) {
            secondaries.push_back(multiplexer);
        } else {
            // One multiplexer at most should be a non-follower. If execution goes on after the
            // assertion, the last one found becomes the primary.
            if (primary)
                KTAVAssertionFailed();
            primary = multiplexer;
        }
    }
    // Followers without a primary stay unlinked, and the result is still Ok.
    if (primary) {
        for (const auto& secondary : secondaries)
            primary->AddTracksyncPartner(secondary);
    }
    return KTAVResult::Ok;
}
