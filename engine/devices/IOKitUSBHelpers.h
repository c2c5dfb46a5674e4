#pragma once

// Free functions over the IOKit USB user-client interfaces: find a device
// service, get and open its device interface, read its speed, find, open
// and close its interfaces, read a string descriptor, walk all USB devices.
// They keep no state, never log, and report failure by a null result, a
// service of 0 or an IOKit code. A service they return belongs to the caller
// (IOObjectRelease); so does a device or interface object (CloseUSBDevice or
// CloseUSBInterface after opening it, its own Release otherwise).

#include "engine/devices/IOKitDevice.h"
#include "platform/iokit/IOKitLib.h"
#include "platform/iokit/IOUSBDeviceInterface.h"
#include "platform/iokit/IOUSBInterfaceInterface.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace IOKit {

// A matching dictionary for "IOUSBDevice" with "idVendor" and "idProduct"
// (signed 32-bit numbers); null when a number cannot be made.
CFMutableDictionaryRef CreateUSBDeviceMatching(uint16_t vendorID, uint16_t productID);
// The first service of that vendor and product, or with a location ID other
// than 0 the first at that location; 0 when none (or a listing fails).
io_service_t FindUSBDevice(uint32_t vendorID, uint32_t productID, uint32_t locationID);
// The device interface of the service; with open, opened and set to its
// first configuration. Null on any failure.
IOUSBDeviceInterface* OpenUSBDevice(io_service_t service, bool open);
IOReturn GetUSBDeviceSpeed(IOUSBDeviceInterface* device, uint8_t& speed);
// The service of the device's interface with that number, or 0.
io_service_t FindUSBInterface(IOUSBDeviceInterface* device, uint8_t interfaceNumber);
IOUSBInterfaceInterface* OpenUSBInterface(io_service_t interfaceService, uint8_t alternateSetting, bool open);
void CloseUSBInterface(IOUSBInterfaceInterface* interface);
void CloseUSBDevice(IOUSBDeviceInterface* device);
// Reads string descriptor index (US English) as UTF-8 into text.
IOReturn GetUSBStringDescriptor(IOUSBDeviceInterface* device, uint8_t index, std::string& text);
// The text of a string descriptor's bytes as a device sent them: the length
// byte bounded by the bytes transferred, a trailing odd byte ignored, the
// UTF-16 little-endian units converted to UTF-8. kIOReturnError for fewer
// than 2 bytes, a length byte below 2, units that do not convert or a text
// longer than 255 bytes.
IOReturn DecodeUSBStringDescriptor(const uint8_t* bytes, size_t transferred, std::string& text);

// The walk calls back with each device it can read, until the callback
// answers true; 0 also when stopped early.
using DeviceCallback = std::function<bool(const Device&)>;
IOReturn EnumerateUSBDevices(const DeviceCallback& callback);
// Only devices of the vendor (0: all).
IOReturn EnumerateUSBDevicesOfVendor(uint16_t vendorID, const DeviceCallback& callback);

} // namespace IOKit
