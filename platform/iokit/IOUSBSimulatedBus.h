#pragma once

#include "platform/iokit/IOUSBSimulatedDeviceProfile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class IOUSBSimulatedDevice;

// The simulated USB bus of the IOKit stand-in. It is empty until a test (or
// a later default) plugs devices in: each becomes an "IOUSBDevice" registry
// entry with one "IOUSBInterface" entry per interface of its first
// configuration. Unplugging terminates the entries, which tells their
// interest registrations.
class IOUSBSimulatedBus {
public:
    static IOUSBSimulatedBus& GetInstance();

    // The device's registry entry ID.
    uint64_t Plug(const IOUSBSimulatedDeviceProfile& profile);
    // False for an ID that names no plugged device.
    bool Unplug(uint64_t entryID);
    bool SendMessage(uint64_t entryID, uint32_t messageType);
    bool SetFailure(uint64_t entryID, IOUSBSimulatedCall call, IOReturn failure);
    bool SetHeldByOtherClient(uint64_t entryID, bool held);
    // Takes every device off the bus without telling anyone.
    void Reset();

    // The device state of a plugged entry; null when none.
    std::shared_ptr<IOUSBSimulatedDevice> Find(uint64_t entryID);

private:
    IOUSBSimulatedBus() = default;

    std::mutex mMutex;
    std::map<uint64_t, std::shared_ptr<IOUSBSimulatedDevice>> mDevices;
    uint64_t mNextEntryID = 0x100000A00ull;
};
