#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/containers/KTAVRecordingLibraryInterface.h"

namespace KTAV_Recording {

// The process-wide recording helper. For now it only takes the requests to
// mark the recording library dirty after a delay; it keeps them until the
// library it marks exists.
class KTAVRecordingHelper : public KTAVRecordingLibraryInterface {
public:
    struct LibraryDirtyRequest {
        bool dirty = false;
        int32_t delayMs = 0;
    };

    // Made on first call, when it installs itself as the recording library
    // of the MP4 metadata writers; destroyed at process exit.
    static KTAVRecordingHelper& GetInstance();

    void SetLibraryDirtyDelayed(bool dirty, int32_t delayMs) override;

    // The requests since the last call, oldest first.
    std::vector<LibraryDirtyRequest> TakeLibraryDirtyRequests();

private:
    KTAVRecordingHelper();
    ~KTAVRecordingHelper() override;

    std::mutex mMutex;
    std::vector<LibraryDirtyRequest> mRequests;
};

}  // namespace KTAV_Recording
