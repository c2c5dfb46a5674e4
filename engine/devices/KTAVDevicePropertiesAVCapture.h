#pragma once

#include "engine/devices/KTAVDevice.h"
#include "engine/devices/KTAVDeviceDescriptor.h"
#include "engine/manager/KTAVSourceDescriptor.h"

#include <string>
#include <vector>

// The AVFoundation provider of capture sources: every capture device of the
// system as a record (video capabilities for a device with video, audio
// capabilities for an audio-only one), and the video-capable records as
// sources of type 10, usage 1, whose device path is the unique ID. Both
// lists are static; no instance is made in the system.
class KTAVDevicePropertiesAVCapture : public KTAVDevice {
public:
    KTAVDevicePropertiesAVCapture(const std::string& name, const KVCMap* properties, const KTAVUnitPtr& owner);
    // A device still initialised fires the assertion hook and is deinitialised.
    ~KTAVDevicePropertiesAVCapture() override;

    // Ok; stores Paused, children untouched.
    KTAVResult Init() override;
    // Stores Uninitialized, then the filter's Deinit.
    void Deinit() override;

    // One record per device of the full list, in its order, indexed over
    // the whole list.
    static std::vector<KTAVDeviceDescriptor> EnumerateDevices();
    static std::vector<KTAVSourceDescriptor> GetSourceDescriptors();
};
