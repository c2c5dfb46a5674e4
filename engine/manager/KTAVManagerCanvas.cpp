// The manager's canvas, its list of usable video encoders and the way from
// a unit to its pipeline.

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
