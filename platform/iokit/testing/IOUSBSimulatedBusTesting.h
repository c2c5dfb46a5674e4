#pragma once

// Test controls of the simulated USB bus: plug and unplug devices, send
// them messages, make their calls fail, let another program hold them, and
// make the listing of matching services fail.

#include "platform/iokit/IORegistry.h"
#include "platform/iokit/IOUSBSimulatedBus.h"
#include "platform/iokit/IOUSBSimulatedDeviceProfile.h"

inline uint64_t IOUSBTestingPlug(const IOUSBSimulatedDeviceProfile& profile)
{
    return IOUSBSimulatedBus::GetInstance().Plug(profile);
}

inline bool IOUSBTestingUnplug(uint64_t entryID)
{
    return IOUSBSimulatedBus::GetInstance().Unplug(entryID);
}

inline bool IOUSBTestingSendMessage(uint64_t entryID, uint32_t messageType)
{
    return IOUSBSimulatedBus::GetInstance().SendMessage(entryID, messageType);
}

inline bool IOUSBTestingSetFailure(uint64_t entryID, IOUSBSimulatedCall call, IOReturn failure)
{
    return IOUSBSimulatedBus::GetInstance().SetFailure(entryID, call, failure);
}

inline bool IOUSBTestingHoldByOtherClient(uint64_t entryID, bool held)
{
    return IOUSBSimulatedBus::GetInstance().SetHeldByOtherClient(entryID, held);
}

inline void IOUSBTestingFailMatchingServices(IOReturn failure)
{
    IORegistry::GetInstance().SetMatchingFailure(failure);
}

// Empties the bus and clears the listing failure.
inline void IOUSBTestingReset()
{
    IOUSBSimulatedBus::GetInstance().Reset();
}
