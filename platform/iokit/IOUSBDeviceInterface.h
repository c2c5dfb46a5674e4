#pragma once

#include "platform/iokit/IOUSBLib.h"

#include <memory>

class IOUSBSimulatedDevice;

// The device interface of a USB device, as its plug-in hands it out. Each
// call answers an IOKit code; Release frees the object (closing nothing).
class IOUSBDeviceInterface {
public:
    explicit IOUSBDeviceInterface(std::shared_ptr<IOUSBSimulatedDevice> device);

    ULONG Release();
    IOReturn USBDeviceOpen();
    IOReturn USBDeviceClose();
    IOReturn GetNumberOfConfigurations(UInt8* count);
    IOReturn GetConfigurationDescriptorPtr(UInt8 index, IOUSBConfigurationDescriptorPtr* descriptor);
    IOReturn SetConfiguration(UInt8 value);
    // An iterator over the interface services of the device's configuration
    // that fit the request (0xFFFF in a field takes any value).
    IOReturn CreateInterfaceIterator(IOUSBFindInterfaceRequest* request, io_iterator_t* iterator);
    IOReturn GetLocationID(UInt32* locationID);
    IOReturn GetDeviceVendor(UInt16* vendor);
    IOReturn GetDeviceProduct(UInt16* product);
    IOReturn GetDeviceReleaseNumber(UInt16* release);
    IOReturn GetDeviceSpeed(UInt8* speed);
    IOReturn USBGetSerialNumberStringIndex(UInt8* index);
    IOReturn DeviceRequest(IOUSBDevRequest* request);

private:
    std::shared_ptr<IOUSBSimulatedDevice> mDevice;
    bool mOpened = false;
};
