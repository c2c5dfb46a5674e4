#pragma once

#include "engine/devices/KTAVDeviceIdentity.h"

#include <memory>
#include <string>

// The base of a device's capability records (video capture, audio capture);
// consumers tell the kinds apart by a dynamic type test.
class KTAVDeviceCapabilities {
public:
    virtual ~KTAVDeviceCapabilities();

    std::string mName;
    KTAVDeviceIdentity mIdentity;
};

using KTAVDeviceCapabilitiesPtr = std::shared_ptr<KTAVDeviceCapabilities>;
