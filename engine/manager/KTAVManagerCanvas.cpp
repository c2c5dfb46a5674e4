// The manager's canvas and its list of usable video encoders.

#include "engine/manager/KTAVManager.h"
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
