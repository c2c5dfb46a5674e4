// The manager's side of the running pipelines: the canvas picture format,
// the timeshift state, the preview pipeline's recording, live commentary and
// live flag, and the device standby and playback requests as far as they
// are built.

#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVPipelineInterface.h"
#include "engine/manager/KTAVTimeshiftInformation.h"
#include "engine/units/KTAVUnit.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

constexpr int32_t kPreviewPipelineType = 1;
constexpr int32_t kRecorderSinkType = 2;
constexpr int32_t kCanvasColorValue = 709;

} // namespace

std::shared_ptr<KTAVVideoFormat> KTAVManager::GetCanvasVideoFormat(const KTAVUnitPtr& unit)
{
    const KTCSizeInteger size = GetCanvasSize(unit);
    return std::make_shared<KTAVVideoFormat>(KTAVVideoFormat::MakeSize(size.width, size.height), mCanvasFourCC,
                                             kCanvasColorValue, GetCanvasFramerate(unit, false));
}

int64_t KTAVManager::GetTimeshiftState() const
{
    return mTimeshiftInformation ? mTimeshiftInformation->GetTimeshiftState() : 0;
}

KTAVUnitPtr KTAVManager::FindPreviewPipeline()
{
    const std::string name = GetPreviewPipelineName();
    CNoxThreadMutexLocker locker(mUnitListMutex);
    for (const KTAVUnitPtr& pipeline : mPipelines) {
        if (!name.empty() ? pipeline->GetObjectID() == name
                          : dynamic_cast<KTAVPipelineInterface*>(pipeline.get())->GetPipelineType() ==
                                kPreviewPipelineType)
            return pipeline;
    }
    return nullptr;
}

bool KTAVManager::IsPreviewPipelineRecording()
{
    KTAVUnitPtr pipeline = FindPreviewPipeline();
    if (!pipeline)
        return false;
    KTAVUnitPtr recorder;
    return FindSink(kRecorderSinkType, recorder, pipeline, std::string()).Succeeded();
}

void KTAVManager::UpdateDeviceStandby(bool standby, bool remember)
{
    std::lock_guard<std::mutex> lock(mStandbyMutex);
    mDeviceStandbyRequests.emplace_back(standby, remember);
}

KTAVResult KTAVManager::SetPlaybackAudioMute(bool /*mute*/)
{
    return KTAVResult::ErrNullPointer;
}

KTAVResult KTAVManager::AddPreviewLiveCommentarySource()
{
    auto* pipeline = dynamic_cast<KTAVPipelineInterface*>(FindPreviewPipeline().get());
    return pipeline != nullptr ? pipeline->AddExtraSource() : KTAVResult(KTAVResult::ErrNotFound);
}

KTAVResult KTAVManager::RemovePreviewLiveCommentarySource()
{
    auto* pipeline = dynamic_cast<KTAVPipelineInterface*>(FindPreviewPipeline().get());
    return pipeline != nullptr ? pipeline->RemoveExtraSource() : KTAVResult(KTAVResult::ErrNotFound);
}

KTAVResult KTAVManager::SetPlaybackLive(bool live)
{
    KTAVUnitPtr pipeline = FindPreviewPipeline();
    if (!pipeline)
        return KTAVResult::ErrNotFound;
    pipeline->SetBoolProperty(kKTAVPropPreviewIsLive, live);
    return KTAVResult::Ok;
}
