#pragma once

#include "engine/core/KTAVResult.h"

#include <mutex>
#include <string>

namespace KTAV_Recording {

// The process's helper of the recording code. So far it only remembers
// which folder its file monitor watches; the watch itself, the companion
// files and the conversion worker come with the recording library.
class KTAVRecordingHelper {
public:
    static KTAVRecordingHelper& GetInstance();

    // Ok; OkNoDataChanged when it already watches that folder.
    KTAVResult StartFileMonitor(const std::string& folder);
    // Ok; OkNoDataChanged when it watched nothing.
    KTAVResult StopFileMonitor();
    // The watched folder, empty when none.
    std::string GetMonitoredFolder() const;

private:
    KTAVRecordingHelper() = default;

    mutable std::mutex mMutex;
    std::string mMonitoredFolder;
};

} // namespace KTAV_Recording
