#pragma once

#include "engine/devices/KTAVDevice.h"
#include "engine/devices/KTAVDeviceCapabilitiesAudioCapture.h"
#include "engine/devices/KTAVDeviceDescriptor.h"
#include "engine/devices/KTAVDeviceType.h"
#include "engine/manager/KTAVSourceDescriptor.h"
#include "platform/coreaudio/AudioHardware.h"

#include <string>
#include <vector>

// The CoreAudio provider of audio sources: the hardware layer's devices of
// one direction as records, classified (virtual or not; speaker, headphones,
// microphone; USB identity), and the input devices as sources of type 2,
// usage 2. Both lists are static; no instance is made in the system.
class KTAVDeviceCoreAudio : public KTAVDevice {
public:
    KTAVDeviceCoreAudio(const std::string& name, const KVCMap* properties, const KTAVUnitPtr& owner);
    // A device still initialised fires the assertion hook and is deinitialised.
    ~KTAVDeviceCoreAudio() override;

    // Ok; stores Paused, children untouched.
    KTAVResult Init() override;
    // Stores Uninitialized, then the filter's Deinit.
    void Deinit() override;

    static std::vector<KTAVSourceDescriptor> GetSourceDescriptors();
    // In CoreAudio's order; devices without streams in the direction, whose
    // UID or name cannot be read, or whose UID came before, are left out.
    static std::vector<KTAVDeviceDescriptor> EnumerateDevices(KTAVDeviceType direction);
};

// Describes one device in a scope and fills capabilities; an empty record
// (device type 0) when the device has no stream there or its UID or name
// cannot be read.
KTAVDeviceDescriptor OutputDeviceDescriptorForAudioObjectID(AudioObjectID device, AudioObjectPropertyScope scope,
                                                            KTAVDeviceType deviceType,
                                                            KTAVDeviceCapabilitiesAudioCapture& capabilities);
