#pragma once

#include "platform/metal/MTLSoftwareGPUDeviceSpec.h"
#include "platform/metal/MTLTypes.h"

#include <memory>
#include <mutex>
#include <vector>

class MTLDevice;
class MTLDeviceObserver;

// The software GPU's configuration: its devices, each published in the
// IOKit registry under its registry ID with its "MetalPluginName", and the
// observers of device notifications.
//
// By default it has one non-removable device, "Software GPU", whose plug-in
// name reads as an Intel part. The environment variable
// PONTARO_SOFTWARE_GPUS, read when the configuration is first used, asks for
// another count: 0 for none, up to 16 for several ("Software GPU 2", ...).
class MTLSoftwareGPU {
public:
    static MTLSoftwareGPU& GetInstance();

    std::vector<std::shared_ptr<MTLDevice>> GetDevices() const;
    void AddObserver(const std::shared_ptr<MTLDeviceObserver>& observer);
    void RemoveObserver(const std::shared_ptr<MTLDeviceObserver>& observer);

    // The configuration PONTARO_SOFTWARE_GPUS asks for now.
    static std::vector<MTLSoftwareGPUDeviceSpec> GetDefaultSpecs();

private:
    friend class MTLSoftwareGPUTesting;

    MTLSoftwareGPU();
    void Configure(const std::vector<MTLSoftwareGPUDeviceSpec>& specs);
    // Calls every observer with the device; the number called.
    size_t Post(size_t deviceIndex, const MTLDeviceNotificationName& name);
    size_t GetObserverCount() const;

    mutable std::mutex mMutex;
    std::vector<MTLSoftwareGPUDeviceSpec> mSpecs;
    std::vector<std::shared_ptr<MTLDevice>> mDevices;
    std::vector<std::shared_ptr<MTLDeviceObserver>> mObservers;
};
