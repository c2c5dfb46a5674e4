#pragma once

#include "engine/core/KTAVResult.h"
#include "engine/manager/KTAVSourceDescriptor.h"

#include <string>
#include <vector>

// What the engine manager asks of the recording layer, which lives above it:
// the file player's entry of the source list and the recording helper's file
// monitor and conversion worker. The recording layer implements it and the
// engine's registration installs it; before that, Get answers with no file
// player and a monitor and worker that do nothing.
class KTAVRecordingServicesInterface {
public:
    virtual ~KTAVRecordingServicesInterface() = default;

    // The file player's sources ("File Player", source type 12, usage 1).
    virtual std::vector<KTAVSourceDescriptor> GetFilePlayerSourceDescriptors() = 0;
    // The recording helper's watch of the recording folder.
    virtual KTAVResult StartRecordingFileMonitor(const std::string& folder) = 0;
    virtual KTAVResult StopRecordingFileMonitor() = 0;
    // Asks the conversion worker, when there is one, to look at the folder
    // again, and starts it when it is not running.
    virtual KTAVResult StartRecordingConversion(const std::string& folder) = 0;
    virtual KTAVResult StopRecordingConversion() = 0;

    // The installed recording layer, or the idle one while none is installed.
    static KTAVRecordingServicesInterface& Get();
    // Must outlive every later call; null uninstalls. Returns the one replaced.
    static KTAVRecordingServicesInterface* Install(KTAVRecordingServicesInterface* services);
};
