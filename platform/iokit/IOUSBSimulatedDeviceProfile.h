#pragma once

#include "platform/iokit/IOKitLib.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The calls of a simulated USB device (and of its interfaces) that a test
// can make fail.
enum class IOUSBSimulatedCall {
    CreateDevicePlugIn,
    QueryDeviceInterface,
    DeviceOpen,
    DeviceClose,
    GetNumberOfConfigurations,
    GetConfigurationDescriptor,
    SetConfiguration,
    CreateInterfaceIterator,
    GetLocationID,
    GetDeviceVendor,
    GetDeviceProduct,
    GetDeviceReleaseNumber,
    GetDeviceSpeed,
    GetSerialNumberStringIndex,
    DeviceRequest,
    GetRegistryName,
    GetRegistryEntryID,
    AddInterestNotification,
    CreateInterfacePlugIn,
    QueryInterfaceInterface,
    InterfaceOpen,
    InterfaceClose,
    SetAlternateInterface,
    GetInterfaceNumber,
    GetNumEndpoints,
    ControlRequest,
    ReadPipe,
    ReadIsochPipe,
    CreateInterfaceAsyncEventSource,
    GetBusFrameNumber,
};

struct IOUSBSimulatedInterfaceProfile {
    uint8_t number = 0;
    uint8_t alternateSetting = 0;
    uint8_t endpoints = 0;
};

struct IOUSBSimulatedConfigurationProfile {
    uint8_t value = 1;
    std::vector<IOUSBSimulatedInterfaceProfile> interfaces;
};

// What a simulated USB device reports. A registry entry ID of 0 takes the
// next free one; an empty serial number means the device has none (string
// index 0). A raw string descriptor replaces what the device answers for
// that string index, byte for byte (damaged descriptors).
struct IOUSBSimulatedDeviceProfile {
    uint16_t vendorID = 0;
    uint16_t productID = 0;
    uint16_t releaseNumber = 0x0100;
    uint32_t locationID = 0;
    std::string name;
    uint64_t registryEntryID = 0;
    // 0 low, 1 full, 2 high, 3 and above USB 3.
    uint8_t speed = 3;
    std::string serialNumber;
    uint8_t serialNumberIndex = 3;
    std::vector<IOUSBSimulatedConfigurationProfile> configurations;
    std::map<uint8_t, std::vector<uint8_t>> rawStringDescriptors;
    // Each listed call answers its code instead of working.
    std::map<IOUSBSimulatedCall, IOReturn> failures;
    // Another program holds the device open: opening it fails.
    bool heldByOtherClient = false;
};
