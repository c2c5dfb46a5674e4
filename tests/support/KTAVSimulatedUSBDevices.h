#pragma once

#include "platform/iokit/IOUSBSimulatedDeviceProfile.h"

#include <cstdint>
#include <string>

// Profiles of simulated USB devices for the IOKit stand-in's bus.
namespace KTAVSimulatedUSBDevices {

// The maker's product 118 (0x0076): USB 3, one configuration (value 1) with
// interfaces 0 and 1, a serial number.
IOUSBSimulatedDeviceProfile Product118(uint32_t locationID, const std::string& serial = "OSP118-0001");
// Any other device: a hub, a keyboard.
IOUSBSimulatedDeviceProfile Other(uint16_t vendorID, uint16_t productID, uint32_t locationID, const std::string& name);

} // namespace KTAVSimulatedUSBDevices
