#pragma once

#include "platform/iokit/IOUSBLib.h"

#include <memory>

class IOUSBSimulatedDevice;

// The interface interface of one USB interface, as its plug-in hands it out.
class IOUSBInterfaceInterface {
public:
    IOUSBInterfaceInterface(std::shared_ptr<IOUSBSimulatedDevice> device, int index);

    ULONG Release();
    IOReturn USBInterfaceOpen();
    IOReturn USBInterfaceClose();
    // Before the interface is opened, as every caller does.
    IOReturn SetAlternateInterface(UInt8 setting);
    IOReturn GetInterfaceNumber(UInt8* number);
    IOReturn GetNumEndpoints(UInt8* count);

private:
    std::shared_ptr<IOUSBSimulatedDevice> mDevice;
    const int mIndex;
    bool mOpened = false;
};
