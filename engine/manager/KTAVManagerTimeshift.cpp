// The timeshift: its start and stop, its restart on a thread of its own,
// and a recording started from its buffer.

#include "engine/core/KTAVFileLogger.h"
#include "engine/core/KTAVConstantsFileNames.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVPipelineInterface.h"
#include "engine/manager/KTAVRecordingControlInterface.h"
#include "engine/manager/KTAVRecordingStartInterface.h"
#include "engine/manager/KTAVTimeshiftInformation.h"
#include "engine/units/KTAVUnit.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

constexpr int32_t kPreviewSinkType = 1;
constexpr int32_t kMP4WriterFilterType = 12;
constexpr KTAVTimeshiftState kStateIdle = 0;
constexpr KTAVTimeshiftState kStateRunning = 2;
const std::string kLogRule(68, '=');

} // namespace

KTAVResult KTAVManager::StartTimeshift()
{
    KTAVUnitPtr preview = GetPreviewPipeline();
    KTAVUnitPtr mainSource;
    if (!preview || !FindSource(0, 1, mainSource, preview).Succeeded() || !mainSource)
        return KTAVResult::ErrUnknown;

    CNoxThreadMutexLocker locker(mTimeshiftMutex);
    const KTAVEngineSettings settings = GetEngineSettings();
    const std::string expectedPath = NoxFile_CombinePath(settings.recording.mRecordingFolder,
                                                         kKTAVTidebankFilePart + kKTAVExtensionMP4);
    // A second ring recorder would write the same ring file under the
    // running one's feet (rings keep their name and recreate their file), and
    // a recording cut from the buffer would then come out damaged.
    if (GetTimeshiftState() != kStateIdle)
        return KTAVResult::ErrInvalidState;

    KTAVRecordingControlInterface& recording = KTAVRecordingControlInterface::Get();
    KTAVResult result = recording.StartTimeshiftRecording();
    result.LogIfFailed("StartRecording()");
    if (!result.Succeeded())
        KTAVAssertionFailed();
    else if (!IsPreviewPipelineRecording())
        KTAVAssertionFailed();

    if (result.Succeeded()) {
        const std::string path = GetCurrentRecordingFullPath();
        mTimeshiftInformation->SetTimeshiftFilePath(path);
        if (path != expectedPath)
            KTAVAssertionFailed();
        result = StartPlayback(path, 0, true);
        if (result.Succeeded()) {
            KTAVUnitPtr previewSink;
            result = FindSink(kPreviewSinkType, previewSink, preview, std::string());
            if (result.Succeeded())
                previewSink->SetUnitState(KTAVUnitStateRunning);
            SetPlaybackLive(KTAVPlaybackContextTimeshift, true);
        }
    }

    if (result.Succeeded()) {
        SetTimeshiftState(kStateRunning, false);
        recording.SetTimeshiftStarting(false);
    } else {
        StopTimeshift("StartTimeshift", false);
    }
    AddLiveCommentarySource();
    return result;
}

KTAVResult KTAVManager::StopTimeshift(const std::string& /*reason*/, bool restart)
{
    CNoxThreadMutexLocker locker(mTimeshiftMutex);
    {
        // Held from the return to live until the playback is gone: a move into
        // the past from another thread in between would pause the preview for
        // good.
        CNoxThreadMutexLocker playbackLocker(mPlaybackMutex);
        // A replay ends with the timeshift; its thread then finds nothing to do.
        if (mReplayActive.exchange(false))
            mReplayStopRequested.store(true);
        // Paused in the past, going back to live would only seek and leave the
        // preview paused: the playback runs first.
        if (IsPlaybackContextActive(KTAVPlaybackContextTimeshift)
            && GetPlaybackStatus(KTAVPlaybackContextTimeshift).playState == 1)
            PlayPlayback(KTAVPlaybackContextTimeshift);
        SetTimeshiftPosition(KTAVTimestamp::Invalid());
        StopPlaybackPipeline(true);
    }
    const KTAVTimeshiftState state = GetTimeshiftState();
    if (state != kStateRunning && state != kStateIdle
        && GetEngineSettings().timeshift.mStartMode != KTAVTimeshiftSettings::Disabled)
        KTAVAssertionFailed();
    KTAVRecordingControlInterface::Get().StopTimeshiftRecording(state == kStateRunning, restart);
    mTimeshiftInformation->Clear();
    SetTimeshiftState(kStateIdle, false);
    return KTAVResult::Ok;
}

KTAVResult KTAVManager::RestartTimeshiftAsync()
{
    if (IsPlaybackContextActive(KTAVPlaybackContextTimeshift))
        KTAVAssertionFailed();
    // At exit a restart under way skips its start instead of starting a
    // timeshift while the process's objects go.
    static std::once_flag sAtExit;
    std::call_once(sAtExit, [] { std::atexit([] { KTAVManager::GetInstance()->mTimeshiftRestarter.Cancel(); }); });
    return mTimeshiftRestarter.Request() ? KTAVResult(KTAVResult::Ok) : KTAVResult(KTAVResult::ErrNotInitialized);
}

KTAVResult KTAVManager::StartRecordingFromTimeshiftBuffer(const std::string& path)
{
    // Refused rather than overwriting a file, or recording from a position
    // the buffer does not hold.
    if (NoxFile_Exists(path))
        return KTAVResult::ErrInvalidParameter;
    const KTAVPlaybackStatus status = GetPlaybackStatus(KTAVPlaybackContextTimeshift);
    if (status.playState == 0 || status.currentPosition < status.minimumPosition
        || status.currentPosition > status.maximumPosition)
        return KTAVResult::ErrInvalidState;

    const KTAVTimestamp now = KTAVTimestamp::Now();
    const KTAVDuration offset = KTAVTimestamp(status.maximumPosition) - KTAVTimestamp(status.currentPosition);
    // The ring's last sample trails the capture by what the encoders still
    // hold; the recording stops at the capture's last picture, so it starts
    // the same distance behind the capture, not behind the ring's end.
    KTAVTimestamp position(status.currentPosition);
    KTAVRecordingStartInterface* start = nullptr;
    KTAVUnitPtr writer;
    KTAVUnitPtr preview = GetPreviewPipeline();
    if (IsPreviewPipeline(preview)) {
        // The main recording's ID: that of the recorder writing the timeshift file.
        const std::string timeshiftPath = mTimeshiftInformation->GetTimeshiftFilePath();
        std::string mainRecordingID;
        for (const KTAVSinkUnitDescriptor& recorder : GetRecorderSinkDescriptors(preview)) {
            if (recorder.mRecordingPath == timeshiftPath) {
                mainRecordingID = recorder.mLookupName;
                break;
            }
        }
        if (FindFilter(kMP4WriterFilterType, writer, preview, mainRecordingID).Succeeded())
            start = dynamic_cast<KTAVRecordingStartInterface*>(writer.get());
    }
    if (start) {
        const KTAVTimestamp live = start->GetLivePosition(now);
        if (live.GetMicroseconds() >= 0)
            position = KTAVTimestamp(
                std::max(live.GetMicroseconds() - offset.GetMicroseconds(), status.minimumPosition));
    }
    mTimeshiftInformation->SetBufferRecordingPath(path);
    mTimeshiftInformation->SetStartTime(now.GetMicroseconds());
    mTimeshiftInformation->SetBufferPosition(position.GetMicroseconds());
    mTimeshiftInformation->SetTimeshiftedPart(offset.GetMicroseconds());

    if (IsPreviewPipeline(preview)) {
        if (start)
            start->SetRecordingStart(position);
        ScheduleRecordingThumbnail(preview, 0);
    }

    if (!status.live) {
        PlayPlayback(KTAVPlaybackContextTimeshift);
        SetTimeshiftPosition(KTAVTimestamp::Invalid());
    }

    if (const std::shared_ptr<KTAVFileLogger> logger = GetFileLogger()) {
        logger->Log(2, "%s", kLogRule.c_str());
        logger->Log(2, " Start recording at %s", position.ToString().c_str());
        if (offset > KTAVDuration::OneMillisecond())
            logger->Log(2, " with %s from timeshift buffer", offset.ToString().c_str());
        logger->Log(2, "%s", kLogRule.c_str());
    }
    return KTAVResult::Ok;
}
