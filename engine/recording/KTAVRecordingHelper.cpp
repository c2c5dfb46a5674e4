#include "engine/recording/KTAVRecordingHelper.h"

namespace KTAV_Recording {

KTAVRecordingHelper& KTAVRecordingHelper::GetInstance()
{
    static KTAVRecordingHelper* const sHelper = new KTAVRecordingHelper();
    return *sHelper;
}

KTAVResult KTAVRecordingHelper::StartFileMonitor(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mMonitoredFolder == folder)
        return KTAVResult::OkNoDataChanged;
    mMonitoredFolder = folder;
    return KTAVResult::Ok;
}

KTAVResult KTAVRecordingHelper::StopFileMonitor()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mMonitoredFolder.empty())
        return KTAVResult::OkNoDataChanged;
    mMonitoredFolder.clear();
    return KTAVResult::Ok;
}

std::string KTAVRecordingHelper::GetMonitoredFolder() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mMonitoredFolder;
}

} // namespace KTAV_Recording
