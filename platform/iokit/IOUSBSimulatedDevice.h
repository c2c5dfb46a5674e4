#pragma once

#include "platform/iokit/IOUSBLib.h"
#include "platform/iokit/IOUSBSimulatedDeviceProfile.h"
#include "platform/iokit/IOUSBSimulatedTransfers.h"

#include <mutex>
#include <vector>

// The state of one simulated USB device on the bus: what it reports, who
// holds it open, its configuration and interfaces, and whether it is still
// plugged in. Every call answers kIOReturnNoDevice once it is unplugged.
class IOUSBSimulatedDevice {
public:
    explicit IOUSBSimulatedDevice(IOUSBSimulatedDeviceProfile profile);

    // The code a call answers before doing anything: a failure set for it,
    // or kIOReturnNoDevice after unplugging; 0 to go on.
    IOReturn Check(IOUSBSimulatedCall call);
    void SetFailure(IOUSBSimulatedCall call, IOReturn failure);
    void SetHeldByOtherClient(bool held);
    void Unplug();

    IOReturn Open();
    IOReturn Close();
    IOReturn SetConfiguration(UInt8 value);
    // The configuration's descriptor, valid while the device lives.
    IOUSBConfigurationDescriptor* GetConfigurationDescriptor(UInt8 index);
    IOReturn DeviceRequest(IOUSBDevRequest* request);

    IOReturn OpenInterface(int index);
    IOReturn CloseInterface(int index);
    IOReturn SetAlternate(int index, UInt8 setting);

    const IOUSBSimulatedDeviceProfile& GetProfile() const { return mProfile; }
    IOUSBSimulatedTransfers& GetTransfers() { return mTransfers; }
    // The registry entry IDs of its interfaces, by position in configuration 0.
    std::vector<uint64_t> mInterfaceEntryIDs;

private:
    std::mutex mMutex;
    IOUSBSimulatedDeviceProfile mProfile;
    std::vector<IOUSBConfigurationDescriptor> mDescriptors;
    std::vector<bool> mInterfaceOpen;
    bool mOpen = false;
    bool mUnplugged = false;
    IOUSBSimulatedTransfers mTransfers;
};
