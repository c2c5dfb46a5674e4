#pragma once

#include "platform/metal/MTLSoftwareGPUDeviceSpec.h"
#include "platform/metal/MTLTypes.h"

#include <cstddef>
#include <vector>

// Test controls of the software GPU.
class MTLSoftwareGPUTesting {
public:
    // Replaces the devices (and their registry entries). Devices handed out
    // earlier stay usable.
    static void SetDevices(const std::vector<MTLSoftwareGPUDeviceSpec>& specs);
    // Back to what PONTARO_SOFTWARE_GPUS asks for now.
    static void UseDefaultDevices();
    // Sends a device notification about the device at deviceIndex (a device
    // outside the list is sent as none) to every observer, on this thread.
    // Answers how many observers were called.
    static size_t PostDeviceNotification(size_t deviceIndex, const MTLDeviceNotificationName& name);
    static size_t GetObserverCount();
    // Returns once every command queue has run what was committed to it and
    // called its completion handlers.
    static void WaitUntilIdle();
};
