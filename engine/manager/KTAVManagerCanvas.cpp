// The manager's canvas, its list of usable video encoders and the way from
// a unit to its pipeline.

#include "engine/buffers/KTAVGPUManager.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVPipelineInterface.h"
#include "engine/units/KTAVUnit.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

KTAVVideoFrameRateFps_t KTAVManager::GetCanvasFramerate(const KTAVUnitPtr& /*unit*/, bool /*recording*/)
{
    {
        std::lock_guard<std::mutex> lock(mTestingMutex);
        if (mCanvasFramerateForTesting)
            return *mCanvasFramerateForTesting;
    }
    return GetEngineSettings().maxPreviewFramerateFps;
}

KTCSizeInteger KTAVManager::GetCanvasSize(const KTAVUnitPtr& /*unit*/)
{
    return GetEngineSettings().maxPreviewResolution;
}

std::vector<KTAVVideoEncoderDescriptor> KTAVManager::GetAvailableVideoEncoders()
{
    CNoxThreadMutexLocker locker(mVideoEncoderListMutex);
    return mVideoEncoders;
}

KTAVResult KTAVManager::FindPipelineForUnit(const KTAVUnitPtr& unit, KTAVUnitPtr& pipeline)
{
    if (!unit)
        return KTAVResult::ErrNullPointer;
    for (KTAVUnitPtr current = unit; current; current = current->GetOwner()) {
        if (dynamic_cast<KTAVPipelineInterface*>(current.get()) != nullptr) {
            pipeline = current;
            return KTAVResult::Ok;
        }
    }
    return KTAVResult::ErrNotFound;
}

KTAVResult KTAVManager::AssignPipelineGPU(const KTAVUnitPtr& pipeline)
{
    constexpr int32_t kPreviewPipelineType = 1;
    KTAVUnitPtr target = pipeline;
    if (!target) {
        CNoxThreadMutexLocker locker(mUnitListMutex);
        for (const KTAVUnitPtr& candidate : mPipelines) {
            if (dynamic_cast<KTAVPipelineInterface*>(candidate.get())->GetPipelineType() == kPreviewPipelineType) {
                target = candidate;
                break;
            }
        }
    }
    auto* pipelineInterface = dynamic_cast<KTAVPipelineInterface*>(target.get());
    if (pipelineInterface == nullptr)
        return KTAVResult::ErrNotFound;
    // The encoder's GPU when the choice names one, else the first listed.
    const KTAVVideoEncoderSelector choice = GetEngineSettings().videoEncoder;
    std::shared_ptr<KTAVGPUInterface> gpu;
    KTAVGPUManager* gpus = KTAVGPUManager::GetInstance();
    KTAVResult result = choice.mGPUID != UINT64_MAX ? gpus->GetGPU(static_cast<int64_t>(choice.mGPUID), &gpu)
                                                    : gpus->GetGPUByIndex(-1, 0, &gpu);
    if (!result.Succeeded())
        return result;
    return pipelineInterface->SetGPU(gpu);
}
