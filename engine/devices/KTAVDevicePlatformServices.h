#pragma once

#include "engine/manager/KTAVDevicePlatformInterface.h"

// The device layer as the engine manager's platform hooks reach it: the
// AVFoundation, USB and CoreAudio observer subjects and device lists, the
// test generators and the process's device-capabilities database.
class KTAVDevicePlatformServices final : public KTAVDevicePlatformInterface {
public:
    std::vector<std::shared_ptr<KTAVDeviceObserverSubjectInterface>> MakeDeviceObserverSubjects() override;
    std::vector<KTAVSourceDescriptor> GetAVCaptureSourceDescriptors() override;
    std::vector<KTAVSourceDescriptor> GetUSBSourceDescriptors() override;
    std::vector<KTAVSourceDescriptor> GetCoreAudioSourceDescriptors() override;
    std::vector<KTAVSourceDescriptor> GetTestSourceDescriptors() override;
    bool CapabilitiesDatabaseHasEntries() override;
    KTAVResult LoadCapabilitiesDatabase(const std::string& folder) override;
    void SetAllowAllDevices(bool allow) override;

    // Installs the process's one instance (made once, never destroyed).
    static void Install();
};
