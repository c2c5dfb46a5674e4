#pragma once

// Test controls of a simulated device's pipes: vendor request handlers, the
// isochronous byte source, frame and read faults, the interrupt pipe, bulk
// completions and the bus frame counter (stepped, or paced in real time).

#include "platform/iokit/IOUSBSimulatedBus.h"
#include "platform/iokit/IOUSBSimulatedDevice.h"
#include "platform/iokit/IOUSBSimulatedTransfers.h"

// The state of a plugged device, whose GetTransfers() are its pipes; null
// when the entry is not on the bus.
inline std::shared_ptr<IOUSBSimulatedDevice> IOUSBTestingDevice(uint64_t entryID)
{
    return IOUSBSimulatedBus::GetInstance().Find(entryID);
}
