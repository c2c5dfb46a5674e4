/*
 * Answers questions about the pipeline's recordings from two places: the entries in mRecordings,
 * read under mRecordingsMutex, and the recorder sinks the manager holds for this pipeline. The ID
 * lookups return the first matching entry's ID, or an empty string if none matches, and the path
 * lookup feeds the main ID into the manager's sink search.
 */
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KTAVConstantsUnitTypes.h"
#include "engine/manager/KTAVManager.h"
#include "engine/pipelines/KTAVPipeline.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

constexpr int32_t kLiveCommentaryContentType = 2;

} // namespace

std::string KTAVPipeline::GetMainRecordingID() const
{
    CNoxThreadMutexLocker locker(mRecordingsMutex);
    for (const auto& recording : mRecordings)
        if (recording.mFile.mClipNumber == 0)
            return recording.mMisc.mRecordingID;
    return {};
}

std::string KTAVPipeline::GetContentType2RecordingID() const
{
    CNoxThreadMutexLocker locker(mRecordingsMutex);
    for (const auto& recording : mRecordings)
        if (recording.mFile.mClipContentType == kLiveCommentaryContentType)
            return recording.mMisc.mRecordingID;
    return {};
}

bool KTAVPipeline::GetMainRecordingFullPath(std::string* path) const
{
    // An empty main ID matches any recorder of the pipeline.
    const KTAVUnitPtr owner = std::const_pointer_cast<KTAVUnit>(
        std::static_pointer_cast<const KTAVUnit>(shared_from_this()));
    KTAVUnitPtr recorder;
    if (!KTAVManager::GetInstance()->FindSink(kKTAVRecorderSinkType, recorder, owner, GetMainRecordingID()).Succeeded()
        || !recorder)
        return false;
    // Callers that only ask whether a recorder exists pass no path, as the preview pipeline does
    // when it applies recording settings.
    if (path)
        *path = recorder->GetStringProperty(kKTAVPropRecordingFullPath);
    return true;
}
