// The manager's recording control: handed on to the recording layer that
// is installed, which reaches the pipelines and the recording helper.

#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVPipelineInterface.h"
#include "engine/manager/KTAVRecordingControlInterface.h"
#include "engine/manager/KTAVRecordingServicesInterface.h"
#include "engine/manager/KTAVTimeshiftInformation.h"

#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <chrono>
#include <thread>

namespace {

// Snapshot requests do their own work here, while most other calls pass straight through and hand
// back whatever the interface returns. FindShownPipeline picks one unit, AsPipeline turns it into
// the pipeline interface, and the request runs on that. Stopping the file monitor or the
// conversion goes to the recording services interface, not to the recording control one.
constexpr int32_t kPlaybackPipelineType = 2;

} // namespace

KTAVResult KTAVManager::StartRecordingInternal(const std::vector<KTAVSourceDescriptor>& sources, int32_t type,
                                               const std::string& name,
                                               const KTAV_Recording::KTAVRecordingMetaData& metadata, bool isRestart)
{
    return KTAVRecordingControlInterface::Get().StartRecordingInternal(sources, type, name, metadata, isRestart);
}

// Gives nothing back, unlike the start, so a caller cannot tell from this call whether the stop
// worked.
void KTAVManager::StopRecordingInternal(const std::string& recordingID, bool timeshiftWasRunning,
                                        const KTAV_Recording::KTAVRecordingMetaData& metadata, bool isRestart)
{
    KTAVRecordingControlInterface::Get().StopRecordingInternal(recordingID, timeshiftWasRunning, metadata, isRestart);
}

KTAVResult KTAVManager::AddLiveCommentarySource()
{
    return KTAVRecordingControlInterface::Get().AddLiveCommentarySource();
}

KTAVResult KTAVManager::AddRecorderForSources(const std::vector<KTAVSourceDescriptor>& sources, int32_t type,
                                              int32_t clipContentType)
{
    return KTAVRecordingControlInterface::Get().AddRecorderForSources(sources, type, clipContentType);
}

KTAVResult KTAVManager::StopLiveCommentaryRecording(const KTAV_Recording::KTAVRecordingMetaData& metadata)
{
    return KTAVRecordingControlInterface::Get().StopLiveCommentaryRecording(metadata);
}

void KTAVManager::ScheduleRecordingThumbnail(const KTAVUnitPtr& pipeline, int64_t delayMs)
{
    KTAVRecordingControlInterface::Get().ScheduleRecordingThumbnail(pipeline, delayMs);
}

// Tries three candidates in a fixed order: the timeshift pipeline while it is active and not live,
// then the preview, then the pipeline of the playback type. With an active timeshift that is live,
// the first test fails and the preview is tried next.
KTAVUnitPtr KTAVManager::FindShownPipeline()
{
    {
        // Held only while the context is read and its pipeline pointer copied. The block ends
        // before the preview and playback lookups, so this lock is not held across them.
        CNoxThreadMutexLocker locker(mPlaybackMutex);
        const KTAVPlaybackContext& timeshift = Context(KTAVPlaybackContextTimeshift);
        if (IsActive(timeshift) && !timeshift.live)
            return timeshift.pipeline;
    }
    if (KTAVUnitPtr preview = GetPreviewPipeline())
        return preview;
    return GetPipeline(kPlaybackPipelineType);
}

KTAVResult KTAVManager::RequestSnapshot(const std::string& path, int32_t width)
{
    // Keep this local for the whole call: the raw interface pointer below is taken from it.
    const KTAVUnitPtr shown = FindShownPipeline();
    KTAVPipelineInterface* pipeline = AsPipeline(shown);
    // Covers both having no unit to show and a unit that AsPipeline cannot turn into a pipeline.
    if (pipeline == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrInvalidState;
    }
    return pipeline->RequestSnapshot(path, width);
}

KTAVResult KTAVManager::RequestSnapshotAndReloadSource(const std::string& path, int32_t data, int32_t width)
{
    // Chosen afresh on each request, so two requests in a row can reach different pipelines if the
    // playback state changed between them.
    const KTAVUnitPtr shown = FindShownPipeline();
    KTAVPipelineInterface* pipeline = AsPipeline(shown);
    if (pipeline == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrInvalidState;
    }
    return pipeline->RequestSnapshotAndReloadSource(path, data, width);
}

std::string KTAVManager::GetCurrentRecordingFullPath() const
{
    return KTAVRecordingControlInterface::Get().GetCurrentRecordingFullPath();
}

int64_t KTAVManager::GetRecordingStartTime() const
{
    return KTAVRecordingControlInterface::Get().GetRecordingStartTime();
}

void KTAVManager::SetTimeshiftState(KTAVTimeshiftState state, bool silent)
{
    mTimeshiftInformation->SetTimeshiftState(state, silent);
}

KTAVResult KTAVManager::StopRecordingFileMonitor()
{
    return KTAVRecordingServicesInterface::Get().StopRecordingFileMonitor();
}

KTAVResult KTAVManager::StopRecordingConversion()
{
    return KTAVRecordingServicesInterface::Get().StopRecordingConversion();
}
