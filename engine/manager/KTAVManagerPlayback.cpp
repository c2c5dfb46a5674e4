// The playback contexts: a played file and the timeshift playback, their
// pipelines, play, pause, seek and status, going back in time and to live,
// and the timed replay of the timeshift on an output sink.

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KTAVConstantsUnitTypes.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVPipelineInterface.h"
#include "engine/units/KTAVUnit.h"
#include "engine/units/KTAVUnitStateGuard.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

constexpr int32_t kMainUsageType = 1;
constexpr int32_t kPreviewSinkType = 1;
constexpr int32_t kAudioRendererSinkType = 5;
constexpr int32_t kPlayStatePaused = 1;
constexpr int32_t kPlayStatePlaying = 2;
// StartReplay refuses anything shorter.
constexpr int64_t kMinimumReplayMs = 20;
// The replay thread looks at the clock and the stop request once per interval, so a replay can run
// over by about this much.
constexpr int64_t kReplayPollMs = 30;
constexpr KTAVDuration kNearLive = KTAVDuration::OneSecond();
// While playback is already behind live, a move smaller than this is not worth a seek and is
// skipped.
constexpr KTAVDuration kSeekThreshold(50000);
constexpr KTAVDuration kScrubLiveDelay(500000);

// Shares ownership with the pipeline, so the settings' listener entry refers to the same object;
// null if the pipeline does not listen to settings.
std::shared_ptr<KTAVSettingsNotificationInterface> AsSettingsListener(const KTAVUnitPtr& pipeline)
{
    auto* listener = dynamic_cast<KTAVSettingsNotificationInterface*>(pipeline.get());
    if (listener == nullptr)
        return nullptr;
    return std::shared_ptr<KTAVSettingsNotificationInterface>(pipeline, listener);
}

int64_t NowMilliseconds()
{
    return KTAVTimestamp::Now().GetMicroseconds() / 1000;
}

} // namespace

// Expects a pipeline that is still set but already deinitialised, so it has to follow
// StopAndRemovePipeline. The flags timeshift and live and the saved position are not touched.
void KTAVPlaybackContext::Reset()
{
    if (!pipeline || pipeline->IsInitialized())
        KTAVAssertionFailed();
    pipeline.reset();
    player.reset();
    audioRenderer.reset();
}

std::string KTAVPlaybackStatus::ToString() const
{
    std::string text = live ? "(Live) " : "";
    text += "min " + KTAVTimestamp(minimumPosition).ToString();
    text += " / cur " + KTAVTimestamp(currentPosition).ToString();
    text += " / max " + KTAVTimestamp(maximumPosition).ToString();
    return text;
}

// Any ID other than the timeshift's selects the main context. The reference points into the
// manager, so callers hold mPlaybackMutex for as long as they use it.
KTAVPlaybackContext& KTAVManager::Context(KTAVPlaybackContextID context)
{
    return context == KTAVPlaybackContextTimeshift ? mTimeshiftPlayback : mMainPlayback;
}

const KTAVPlaybackContext& KTAVManager::Context(KTAVPlaybackContextID context) const
{
    return context == KTAVPlaybackContextTimeshift ? mTimeshiftPlayback : mMainPlayback;
}

// All three units are required. A context whose pipeline was made but whose player or renderer was
// not found is not active, and StartPlayback has to clean it up separately.
bool KTAVManager::IsActive(const KTAVPlaybackContext& context)
{
    return context.pipeline && context.pipeline->IsInitialized() && context.player && context.audioRenderer;
}

bool KTAVManager::IsPlaybackContextActive(KTAVPlaybackContextID context) const
{
    CNoxThreadMutexLocker locker(mPlaybackMutex);
    return IsActive(Context(context));
}

// Passing null withdraws the published pipeline. After the swap the local variable holds the old
// one and releases it on return.
void KTAVManager::PublishTimeshiftPipeline(const KTAVUnitPtr& pipeline)
{
    // The pipeline replaced may be the last reference: it goes after the
    // lock, so its teardown never runs under it.
    KTAVUnitPtr replaced = pipeline;
    {
        std::lock_guard<std::mutex> lock(mTestingMutex);
        mTimeshiftPipeline.swap(replaced);
    }
}

void KTAVManager::SetPlaybackPipelineFactory(PlaybackPipelineFactory factory)
{
    std::lock_guard<std::mutex> lock(mPipelineFactoryMutex);
    mPlaybackPipelineFactory = std::move(factory);
}

// Makes and initialises the pipeline but does not register it; StartPlayback does that. The out
// pointer is written only on full success, and after a failure the context may still hold the
// half-built pipeline for the caller to tear down.
KTAVResult KTAVManager::CreatePlaybackPipeline(KTAVPlaybackContextID contextID, const std::string& path,
                                               uintptr_t previewTarget, bool timeshift, KTAVUnitPtr* out)
{
    if (out == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // Callers already hold this mutex, and the stop below locks it once more, so it has to be
    // recursive.
    CNoxThreadMutexLocker locker(mPlaybackMutex);
    // A context plays one pipeline: one still running goes first. Replaced
    // unstopped, it would stay registered with nobody to stop it, and
    // GetPipeline would go on answering it instead of the new one.
    StopPlaybackPipeline(contextID == KTAVPlaybackContextTimeshift);
    KTAVPlaybackContext& context = Context(contextID);
    context.timeshift = timeshift;
    // Only a played file clears the flag; the timeshift context keeps the live state it had.
    if (!timeshift)
        context.live = false;

    PlaybackPipelineFactory factory;
    {
        std::lock_guard<std::mutex> lock(mPipelineFactoryMutex);
        factory = mPlaybackPipelineFactory;
    }
    const KTAVPlaybackPipelineParameters parameters{true, previewTarget, timeshift, path};
    KTAVUnitPtr pipeline = factory ? factory(parameters) : nullptr;
    KTAVPipelineInterface* pipelineInterface = AsPipeline(pipeline);
    if (pipelineInterface == nullptr) {
        // No pipeline class is installed.
        KTAVAssertionFailed();
        return KTAVResult::ErrUnknownUnit;
    }
    context.pipeline = pipeline;
    // Emptied before the lookups, so a failed start cannot look active because of units from an
    // earlier pipeline.
    context.player.reset();
    context.audioRenderer.reset();
    // Published before the initialisation, so GetTimeshiftPipeline already answers this pipeline
    // while it initialises.
    if (timeshift)
        PublishTimeshiftPipeline(pipeline);

    AssignPipelineGPU(pipeline);
    KTAVResult result = pipelineInterface->InitPipeline(true);
    // Both lookups name the new pipeline as owner, so units of another pipeline are not picked up.
    // Each step runs only if the one before succeeded, and the first failure is what gets
    // returned.
    if (result.Succeeded())
        result = FindSource(kKTAVFilePlayerSourceType, kMainUsageType, context.player, pipeline);
    if (result.Succeeded())
        result = FindSink(kAudioRendererSinkType, context.audioRenderer, pipeline, std::string());
    // The timeshift playback stays paused until the user goes back in time.
    if (result.Succeeded() && !timeshift)
        result = pipeline->SetUnitState(KTAVUnitStateRunning);
    if (result.Succeeded())
        *out = pipeline;
    return result;
}

KTAVResult KTAVManager::StartPlayback(const std::string& path, uintptr_t previewTarget, bool timeshift)
{
    if (!IsInitialized())
        KTAVAssertionFailed();
    CNoxThreadMutexLocker locker(mPlaybackMutex);
    // Playing a file puts the device in standby. While timeshift playback is active the wish is
    // not remembered, so the one stored for the timeshift stays in force.
    if (!timeshift)
        UpdateDeviceStandby(true, !mTimeshiftPlaybackActive.load());
    const KTAVPlaybackContextID contextID = timeshift ? KTAVPlaybackContextTimeshift : KTAVPlaybackContextMain;
    KTAVUnitPtr pipeline;
    const KTAVResult result = CreatePlaybackPipeline(contextID, path, previewTarget, timeshift, &pipeline);
    if (result.Succeeded()) {
        // Registered only after a successful start, so the list does not show a pipeline that
        // failed to initialise.
        AddPipeline(pipeline);
        // Applied on the pipeline's configuration queue.
        AsPipeline(pipeline)->UpdateConfigurationDispatched(GetEngineSettings());
        mEngineSettings.AddListener(AsSettingsListener(pipeline));
        DumpActiveUnits();
        return result;
    }
    KTAVPlaybackContext& context = Context(contextID);
    // Reached with an active context when all units were found but the pipeline would not run. The
    // normal stop handles that case; it returns early for an incomplete context, which the other
    // branch takes apart by hand.
    if (IsActive(context)) {
        StopPlaybackPipeline(timeshift);
    } else if (context.pipeline) {
        // A pipeline that initialised but lacks its player or renderer would
        // otherwise keep its threads running with nobody to stop it.
        KTAVUnitPtr made = context.pipeline;
        StopAndRemovePipeline(made);
        context.pipeline.reset();
        context.player.reset();
        context.audioRenderer.reset();
        if (timeshift)
            PublishTimeshiftPipeline(nullptr);
    }
    return result;
}

// Does nothing for an inactive context, so it can be called without checking first, as
// CreatePlaybackPipeline does.
void KTAVManager::StopPlaybackPipeline(bool timeshift)
{
    CNoxThreadMutexLocker locker(mPlaybackMutex);
    KTAVPlaybackContext& context = Context(timeshift ? KTAVPlaybackContextTimeshift : KTAVPlaybackContextMain);
    if (!IsActive(context))
        return;
    if (timeshift) {
        // Output sinks a replay moved here go back instead of being
        // deinitialised with this pipeline.
        MoveOutputSinkToPreview(false);
        MoveOutputSinkToPreview(true);
    }
    // A copy is passed on because StopAndRemovePipeline empties its argument, while the Reset that
    // follows expects the context to still hold the pipeline.
    KTAVUnitPtr pipeline = context.pipeline;
    StopAndRemovePipeline(pipeline);
    context.Reset();
    if (timeshift)
        PublishTimeshiftPipeline(nullptr);
    DumpActiveUnits();
}

KTAVResult KTAVManager::SetPlaybackLive(KTAVPlaybackContextID contextID, bool live)
{
    CNoxThreadMutexLocker locker(mPlaybackMutex);
    KTAVPlaybackContext& context = Context(contextID);
    // The time is taken only on the change to live. Setting live again does not restart the delay
    // that SetPlaybackScrubbingMode measures from it.
    if (live && !context.live)
        context.liveSince = KTAVTimestamp::Now();
    if (!context.timeshift)
        KTAVAssertionFailed();
    context.live = live;
    KTAVUnitPtr preview = FindPreviewPipeline();
    // The context has already changed at this point; a missing preview means only that the flag
    // could not be shown there.
    if (!preview) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNotFound;
    }
    preview->SetBoolProperty(kKTAVPropPreviewIsLive, live);
    return KTAVResult::Ok;
}

// Without an initialised pipeline and a player, only the live flag is filled in and the rest keeps
// its defaults.
KTAVPlaybackStatus KTAVManager::GetPlaybackStatus(KTAVPlaybackContextID contextID)
{
    CNoxThreadMutexLocker locker(mPlaybackMutex);
    const KTAVPlaybackContext& context = Context(contextID);
    KTAVPlaybackStatus status;
    if (context.pipeline && context.pipeline->IsInitialized() && context.player) {
        if (context.audioRenderer) {
            // Live counts as playing even though the player is paused then: going live pauses the
            // playback and the preview shows the picture.
            status.playState = context.live || !context.player->GetBoolProperty(kKTAVPropUnitPauseState)
                                   ? kPlayStatePlaying
                                   : kPlayStatePaused;
        }
        status.minimumPosition = context.player->GetIntProperty(kKTAVPropMinimumPositionUsec);
        status.maximumPosition = context.player->GetIntProperty(kKTAVPropMaximumPositionUsec);
        // Live means the end of the recording, so the current position equals the maximum and the
        // distance is zero.
        status.currentPosition =
            context.live ? status.maximumPosition : context.player->GetIntProperty(kKTAVPropCurrentPositionUsec);
        // Computed before the position is raised to the minimum. With minimum 10 s, maximum 60 s
        // and a player at 4 s, the distance is 56 s while the reported position becomes 10 s.
        status.distanceToLive = status.maximumPosition - status.currentPosition;
        if (status.currentPosition < status.minimumPosition)
            status.currentPosition = status.minimumPosition;
        if (status.maximumPosition < status.currentPosition)
            KTAVAssertionFailed();
    }
    status.live = context.live;
    return status;
}

// Pausing a timeshift also ends its live state. Code that wants to be live and paused has to set
// live after this call, as SetTimeshiftPositionInternal does.
KTAVResult KTAVManager::PausePlayback(KTAVPlaybackContextID contextID)
{
    CNoxThreadMutexLocker locker(mPlaybackMutex);
    KTAVPlaybackContext& context = Context(contextID);
    if (!IsActive(context)) {
        KTAVAssertionFailed();
        return KTAVResult::ErrUnknown;
    }
    if (context.timeshift)
        SetPlaybackLive(contextID, false);
    context.player->SetBoolProperty(kKTAVPropUnitPauseState, true);
    return context.pipeline->SetUnitState(KTAVUnitStatePaused);
}

KTAVResult KTAVManager::PlayPlayback(KTAVPlaybackContextID contextID)
{
    CNoxThreadMutexLocker locker(mPlaybackMutex);
    KTAVPlaybackContext& context = Context(contextID);
    if (!IsActive(context)) {
        KTAVAssertionFailed();
        return KTAVResult::ErrUnknown;
    }
    // A live context has nothing of its own to play. Whoever wants playback to start must first
    // clear the flag with SetPlaybackLive.
    if (context.live)
        return KTAVResult::OkNoDataChanged;
    PreparePlaybackDecoder(contextID);
    return context.pipeline->SetUnitState(KTAVUnitStateRunning);
}

// Gives the playback pipeline the preview's 10-bit setting, or false when there is no preview. It
// runs before the pipeline is set running.
void KTAVManager::PreparePlaybackDecoder(KTAVPlaybackContextID contextID)
{
    CNoxThreadMutexLocker locker(mPlaybackMutex);
    KTAVPlaybackContext& context = Context(contextID);
    if (!context.pipeline)
        return;
    KTAVUnitPtr preview = GetPreviewPipeline();
    const bool tenBit = preview && preview->GetBoolProperty(kKTAVPropVideo10BitProcessing);
    context.pipeline->SetBoolProperty(kKTAVPropVideo10BitProcessing, tenBit);
    KTAVUnitPtr player;
    if (!FindSource(kKTAVFilePlayerSourceType, 0, player, context.pipeline).Succeeded())
        return;
    const std::string name = kKTAVPropVideoDecoder + (tenBit ? " (H.264)" : " (HEVC)");
    const int64_t decoder = player->GetIntProperty(name);
    if (decoder != 0)
        player->SetIntProperty(name, decoder);
}

// A direct seek writes the position straight away; otherwise a state guard for the running state
// surrounds the write. An inactive context is refused without a report, unlike in pause and play.
KTAVResult KTAVManager::SeekPlayback(KTAVPlaybackContextID contextID, KTAVTimestamp position, bool direct)
{
    CNoxThreadMutexLocker locker(mPlaybackMutex);
    KTAVPlaybackContext& context = Context(contextID);
    if (!IsActive(context))
        return KTAVResult::ErrInvalidState;
    if (direct) {
        context.player->SetIntProperty(kKTAVPropCurrentPositionUsec, position.GetMicroseconds());
    } else {
        // The guard needs a name: an unnamed temporary would be destroyed before the position is
        // written.
        KTAVUnitStateGuard running(KTAVUnitStateRunning, context.player, true);
        context.player->SetIntProperty(kKTAVPropCurrentPositionUsec, position.GetMicroseconds());
    }
    return KTAVResult::Ok;
}

// Needs only the audio renderer, not a fully active context.
KTAVResult KTAVManager::SetPlaybackAudioMute(KTAVPlaybackContextID contextID, bool mute)
{
    CNoxThreadMutexLocker locker(mPlaybackMutex);
    KTAVPlaybackContext& context = Context(contextID);
    if (!context.audioRenderer) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    context.audioRenderer->SetBoolProperty(kKTAVPropAudioMute, mute);
    return KTAVResult::Ok;
}

bool KTAVManager::GetPlaybackAudioMute(KTAVPlaybackContextID contextID)
{
    CNoxThreadMutexLocker locker(mPlaybackMutex);
    KTAVPlaybackContext& context = Context(contextID);
    return context.audioRenderer && context.audioRenderer->GetBoolProperty(kKTAVPropAudioMute);
}

void KTAVManager::SetPlaybackScrubbingMode(KTAVPlaybackContextID contextID, int32_t mode)
{
    CNoxThreadMutexLocker locker(mPlaybackMutex);
    KTAVPlaybackContext& context = Context(contextID);
    if (!IsActive(context))
        return;
    // A context live since it was made has no live-since time: it went live
    // long ago.
    if (mode == 1 && context.timeshift && context.live && KTAVTimestamp::Now() - context.liveSince > kScrubLiveDelay)
        context.pipeline->SetUnitState(KTAVUnitStateRunning);
    context.player->SetIntProperty(kKTAVPropScrubbingMode, mode);
}

KTAVResult KTAVManager::SetTimeshiftPosition(KTAVTimestamp position)
{
    return SetTimeshiftPositionInternal(position, false);
}

// Handles the three ways to move: back to live, away from live, and from one past position to
// another. While a replay runs, other callers get Ok and nothing moves; only the replay's own
// start passes the flag that lets it through.
KTAVResult KTAVManager::SetTimeshiftPositionInternal(KTAVTimestamp position, bool fromReplayStart)
{
    constexpr KTAVPlaybackContextID kTimeshift = KTAVPlaybackContextTimeshift;
    CNoxThreadMutexLocker locker(mPlaybackMutex);
    if (!IsActive(mTimeshiftPlayback))
        return KTAVResult::ErrInvalidState;
    if (mReplayActive.load() && !fromReplayStart)
        return KTAVResult::Ok;

    KTAVResult result = KTAVResult::Ok;
    const KTAVPlaybackStatus status = GetPlaybackStatus(kTimeshift);
    const bool wasLive = status.live;
    // An invalid position asks for live outright. Otherwise playback must be running and the
    // target less than a second from the end: with the maximum at 60 s, 59.5 s goes live and 59 s
    // does not. A paused playback may stop close to the end without jumping to live.
    const bool backToLive =
        position == KTAVTimestamp::Invalid()
        || (status.playState == kPlayStatePlaying && KTAVTimestamp(status.maximumPosition) - position < kNearLive);
    KTAVUnitPtr preview = GetPreviewPipeline();
    KTAVUnitPtr previewSink;
    auto findPreviewSink = [&]() -> KTAVResult {
        // Without preview pipeline an empty owner would match any pipeline's sink.
        if (!preview)
            return KTAVResult::ErrNotFound;
        return FindSink(kPreviewSinkType, previewSink, preview, std::string());
    };

    if (backToLive) {
        if (wasLive)
            return result;
        if (status.playState == kPlayStatePaused)
            return SeekPlayback(kTimeshift, position, false);
        // Pausing clears the live flag of a timeshift, so live is set after it; the other way
        // round the change would be undone at once.
        result = PausePlayback(kTimeshift);
        if (result.Succeeded()) {
            SetPlaybackLive(kTimeshift, true);
            result = findPreviewSink();
        }
        if (result.Succeeded()) {
            previewSink->SetUnitState(KTAVUnitStateRunning);
            UpdateDeviceStandby(false, true);
            mTimeshiftPlaybackActive.store(false);
        }
        return result;
    }

    // Leaving live pauses the preview sink first, then readies the audio and starts the playback.
    // Each step depends on the one before, so device standby is requested only once the playback
    // runs.
    if (wasLive) {
        result = findPreviewSink();
        if (result.Succeeded()) {
            previewSink->SetUnitState(KTAVUnitStatePaused);
            // The mute state is taken from the settings each time, so a change made while live
            // applies to the playback.
            result = SetPlaybackAudioMute(kTimeshift, GetEngineSettings().audioMute);
        }
        if (result.Succeeded()) {
            // Must come before PlayPlayback, which returns without starting anything while the
            // context is live.
            SetPlaybackLive(kTimeshift, false);
            result = PlayPlayback(kTimeshift);
        }
        if (result.Succeeded()) {
            UpdateDeviceStandby(true, true);
            mTimeshiftPlaybackActive.store(true);
        }
    }
    // After leaving live the seek is made regardless of distance, because the status then reported
    // the end of the recording and not the player's real position.
    if (result.Succeeded()
        && (wasLive
            || std::llabs(position.GetMicroseconds() - status.currentPosition) >= kSeekThreshold.GetMicroseconds()))
        result = SeekPlayback(kTimeshift, position, true);
    return result;
}

KTAVResult KTAVManager::PauseTimeshift(bool pause)
{
    constexpr KTAVPlaybackContextID kTimeshift = KTAVPlaybackContextTimeshift;
    CNoxThreadMutexLocker locker(mPlaybackMutex);
    if (pause) {
        const KTAVPlaybackStatus status = GetPlaybackStatus(kTimeshift);
        if (status.live) {
            // Live reports the maximum as current position, so this saves the moment of the pause;
            // resuming seeks back to it.
            mTimeshiftPlayback.savedPosition = KTAVTimestamp(status.currentPosition);
            // One second back is just enough to leave live: with the maximum at 60 s the target is
            // 59 s, and a distance of exactly one second does not count as near live.
            SetTimeshiftPosition(KTAVTimestamp(status.maximumPosition) - kNearLive);
        }
        PausePlayback(kTimeshift);
        return KTAVResult::Ok;
    }
    // A negative value means that no position was saved, so playback simply continues where the
    // player stands.
    if (mTimeshiftPlayback.savedPosition.GetMicroseconds() < 0) {
        PlayPlayback(kTimeshift);
    } else {
        SeekPlayback(kTimeshift, mTimeshiftPlayback.savedPosition, false);
        // Used once: left in place, the next resume would jump back to the same moment.
        mTimeshiftPlayback.savedPosition = KTAVTimestamp::Invalid();
        PlayPlayback(kTimeshift);
    }
    return KTAVResult::Ok;
}

// Shows a past stretch of the timeshift on one output for the given time. It returns as soon as
// playback has started; ReplayThreadProc ends the replay and gives the sink back. The chosen
// output must be active beforehand.
KTAVResult KTAVManager::StartReplay(KTAVTimestamp position, int64_t durationMs, bool secondOutput)
{
    if (durationMs < kMinimumReplayMs || position == KTAVTimestamp::Invalid())
        return KTAVResult::ErrInvalidParameter;
    if (!(secondOutput ? IsCorvaneOutputActive() : IsNDIOutputActive()))
        return KTAVResult::ErrInvalidOperation;
    CNoxThreadMutexLocker locker(mPlaybackMutex);
    // One replay at a time: a second thread would move the sink back early.
    if (mReplayRunning.load())
        return KTAVResult::ErrInvalidState;

    // Resuming and then going live gives the replay a defined start, whatever the user was
    // watching or had paused. Both calls must come before mReplayActive is set, which would block
    // the move to live.
    PauseTimeshift(false);
    KTAVResult result = SetTimeshiftPosition(KTAVTimestamp::Invalid());
    if (!result.Succeeded())
        return result;
    mReplayStopRequested.store(false);
    const int64_t startMs = NowMilliseconds();
    MoveOutputSinkToTimeshift(secondOutput);
    // Set before the thread starts, so that a replay ending at once is not
    // marked active again afterwards.
    mReplayActive.store(true);
    mReplayRunning.store(true);
    // The thread is detached and works on this manager, which therefore has to outlive the replay.
    // Its closing steps need mPlaybackMutex, held here until return, so even the shortest replay
    // cannot be wound up before the seek below is done.
    std::thread([this, durationMs, secondOutput, startMs] { ReplayThreadProc(durationMs, secondOutput, startMs); })
        .detach();
    return SetTimeshiftPositionInternal(position, true);
}

// Waits out the duration, counted from before the sink was moved. With 100 ms the clock is read at
// about 0, 30, 60, 90 and 120 ms, and the replay ends at the last of these.
void KTAVManager::ReplayThreadProc(int64_t durationMs, bool secondOutput, int64_t startMs)
{
    while (NowMilliseconds() - startMs < durationMs && !mReplayStopRequested.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(kReplayPollMs));
    {
        CNoxThreadMutexLocker locker(mPlaybackMutex);
        // Cleared first, because SetTimeshiftPosition does nothing while a replay is active and
        // the return to live would be lost.
        mReplayActive.store(false);
        SetTimeshiftPosition(KTAVTimestamp::Invalid());
        MoveOutputSinkToPreview(secondOutput);
    }
    // Cleared last, after the sink is back on the preview, so StartReplay accepts no new replay
    // while the old one is still being wound up.
    mReplayRunning.store(false);
}

// Only asks the thread to finish; it notices at its next poll and then goes live and returns the
// sink itself. With no replay active, this goes to live directly.
void KTAVManager::StopReplay()
{
    if (mReplayActive.load())
        mReplayStopRequested.store(true);
    else
        SetTimeshiftPosition(KTAVTimestamp::Invalid());
}
