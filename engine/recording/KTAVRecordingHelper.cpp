#include "engine/recording/KTAVRecordingHelper.h"

namespace KTAV_Recording {

KTAVRecordingHelper& KTAVRecordingHelper::GetInstance() {
    static KTAVRecordingHelper sHelper;
    return sHelper;
}

KTAVRecordingHelper::KTAVRecordingHelper() { KTAVRecordingLibraryInterface::Install(this); }

KTAVRecordingHelper::~KTAVRecordingHelper() { KTAVRecordingLibraryInterface::Install(nullptr); }

KTAVResult KTAVRecordingHelper::StartFileMonitor(const std::string& folder) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mMonitoredFolder == folder)
        return KTAVResult::OkNoDataChanged;
    mMonitoredFolder = folder;
    return KTAVResult::Ok;
}

KTAVResult KTAVRecordingHelper::StopFileMonitor() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mMonitoredFolder.empty())
        return KTAVResult::OkNoDataChanged;
    mMonitoredFolder.clear();
    return KTAVResult::Ok;
}

std::string KTAVRecordingHelper::GetMonitoredFolder() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mMonitoredFolder;
}

void KTAVRecordingHelper::SetLibraryDirtyDelayed(bool dirty, int32_t delayMs) {
    std::lock_guard<std::mutex> lock(mMutex);
    mRequests.push_back({dirty, delayMs});
}

std::vector<KTAVRecordingHelper::LibraryDirtyRequest> KTAVRecordingHelper::TakeLibraryDirtyRequests() {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<LibraryDirtyRequest> taken;
    taken.swap(mRequests);
    return taken;
}

}  // namespace KTAV_Recording
