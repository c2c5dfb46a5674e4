#pragma once

#include "engine/devices/KTAVDeviceCapabilities.h"

#include <cstdint>
#include <memory>

// How an audio device is classified: virtual or not, what kind of device,
// and for a USB audio device its USB identity (sub-key: the low 16 bits of
// the location ID). A value; each record holds its own copy.
class KTAVDeviceCapabilitiesAudioCapture : public KTAVDeviceCapabilities {
public:
    ~KTAVDeviceCapabilitiesAudioCapture() override;

    // 0 not set, 1 virtual device, 2 any other transport.
    int32_t mTransportKind = 0;
    // 0 not classified, 1 speaker, 2 headphones, 3 microphone, 4 one of the
    // maker's capture devices seen as an output device.
    int32_t mDeviceKind = 0;
    bool mReserved = false;
};

using KTAVDeviceCapabilitiesAudioCapturePtr = std::shared_ptr<KTAVDeviceCapabilitiesAudioCapture>;
