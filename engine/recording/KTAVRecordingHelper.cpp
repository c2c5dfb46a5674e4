#include "engine/recording/KTAVRecordingHelper.h"

namespace KTAV_Recording {

KTAVRecordingHelper& KTAVRecordingHelper::GetInstance() {
    static KTAVRecordingHelper sHelper;
    return sHelper;
}

KTAVRecordingHelper::KTAVRecordingHelper() { KTAVRecordingLibraryInterface::Install(this); }

KTAVRecordingHelper::~KTAVRecordingHelper() { KTAVRecordingLibraryInterface::Install(nullptr); }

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
