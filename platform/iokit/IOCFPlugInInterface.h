#pragma once

#include "platform/iokit/IOUSBLib.h"

#include <memory>

class IOUSBSimulatedDevice;

// The plug-in made for a USB device or interface service: asked for the
// device or interface interface, it hands out a new object the caller
// releases.
class IOCFPlugInInterface {
public:
    // interfaceIndex -1 for a device plug-in.
    IOCFPlugInInterface(std::shared_ptr<IOUSBSimulatedDevice> device, int interfaceIndex);

    // S_OK with the object in out, or E_NOINTERFACE (out null) for an
    // identifier this plug-in does not serve or a failure set for the call.
    HRESULT QueryInterface(REFIID iid, LPVOID* out);
    ULONG Release();

private:
    std::shared_ptr<IOUSBSimulatedDevice> mDevice;
    const int mInterfaceIndex;
};
