#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/containers/KTAVRecordingLibraryInterface.h"
#include "engine/core/KTAVResult.h"

namespace KTAV_Recording {

// The process-wide recording helper. So far it remembers which folder its
// file monitor watches and takes the requests to mark the recording library
// dirty after a delay, keeping them until the library it marks exists; the
// watch itself, the companion files and the conversion worker come with the
// recording library.
class KTAVRecordingHelper : public KTAVRecordingLibraryInterface {
public:
    struct LibraryDirtyRequest {
        bool dirty = false;
        int32_t delayMs = 0;
    };

    // Made on first call, when it installs itself as the recording library
    // of the MP4 metadata writers; destroyed at process exit.
    static KTAVRecordingHelper& GetInstance();

    // Ok; OkNoDataChanged when it already watches that folder.
    KTAVResult StartFileMonitor(const std::string& folder);
    // Ok; OkNoDataChanged when it watched nothing.
    KTAVResult StopFileMonitor();
    // The watched folder, empty when none.
    std::string GetMonitoredFolder() const;

    void SetLibraryDirtyDelayed(bool dirty, int32_t delayMs) override;

    // The requests since the last call, oldest first.
    std::vector<LibraryDirtyRequest> TakeLibraryDirtyRequests();

private:
    KTAVRecordingHelper();
    ~KTAVRecordingHelper() override;

    mutable std::mutex mMutex;
    std::string mMonitoredFolder;
    std::vector<LibraryDirtyRequest> mRequests;
};

}  // namespace KTAV_Recording
