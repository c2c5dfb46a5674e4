#pragma once

#include "engine/manager/KTAVRecordingServicesInterface.h"

// The recording layer as the engine manager reaches it: the file player's
// source list entry, the recording helper's file monitor and its conversion
// worker.
class KTAVRecordingServices final : public KTAVRecordingServicesInterface {
public:
    std::vector<KTAVSourceDescriptor> GetFilePlayerSourceDescriptors() override;
    KTAVResult StartRecordingFileMonitor(const std::string& folder) override;
    KTAVResult StopRecordingFileMonitor() override;
    KTAVResult StartRecordingConversion(const std::string& folder) override;
    KTAVResult StopRecordingConversion() override;

    // Installs the process's one instance (made once, never destroyed).
    static void Install();
};
