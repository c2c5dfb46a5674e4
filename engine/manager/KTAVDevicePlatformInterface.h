#pragma once

#include "engine/core/KTAVResult.h"
#include "engine/manager/KTAVDeviceObserverSubjectInterface.h"
#include "engine/manager/KTAVSourceDescriptor.h"

#include <memory>
#include <string>
#include <vector>

// What the engine manager's platform hooks ask of the device layer, which
// lives above the manager: the device observer subjects, the capture devices
// present now, the test generators and the device-capabilities database.
// The device layer implements it and the engine's registration installs it;
// before that, Get answers with no subject, no device, no test generator and
// an empty database that cannot load.
class KTAVDevicePlatformInterface {
public:
    virtual ~KTAVDevicePlatformInterface() = default;

    // One new subject of each family, not initialised, in the order
    // AVFoundation, USB, CoreAudio.
    virtual std::vector<std::shared_ptr<KTAVDeviceObserverSubjectInterface>> MakeDeviceObserverSubjects() = 0;
    // The devices present now, each family's list in its own order.
    virtual std::vector<KTAVSourceDescriptor> GetAVCaptureSourceDescriptors() = 0;
    virtual std::vector<KTAVSourceDescriptor> GetUSBSourceDescriptors() = 0;
    virtual std::vector<KTAVSourceDescriptor> GetCoreAudioSourceDescriptors() = 0;
    // The two A/V test generators.
    virtual std::vector<KTAVSourceDescriptor> GetTestSourceDescriptors() = 0;

    // The process's device-capabilities database.
    virtual bool CapabilitiesDatabaseHasEntries() = 0;
    // Reads "VelmoraDeviceCapabilities.json" from the folder: ErrNotFound
    // without it, another failure when it cannot be read.
    virtual KTAVResult LoadCapabilitiesDatabase(const std::string& folder) = 0;
    virtual void SetAllowAllDevices(bool allow) = 0;

    // The installed device layer, or the empty one while none is installed.
    static KTAVDevicePlatformInterface& Get();
    // Must outlive every later call; null uninstalls. Returns the one replaced.
    static KTAVDevicePlatformInterface* Install(KTAVDevicePlatformInterface* platform);
};
