#pragma once

#include "platform/corefoundation/CFRunLoop.h"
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
    // Of the device the interface belongs to.
    IOReturn GetDeviceVendor(UInt16* vendor);
    IOReturn GetDeviceProduct(UInt16* product);
    // A vendor request on pipe 0 (the only pipe that takes control requests).
    IOReturn ControlRequestTO(UInt8 pipeRef, IOUSBDevRequestTO* request);
    IOReturn ReadPipeAsync(UInt8 pipeRef, void* buffer, UInt32 size, IOAsyncCallback1 callback, void* refcon);
    IOReturn ReadPipeAsyncTO(UInt8 pipeRef, void* buffer, UInt32 size, UInt32 noDataTimeout,
                             UInt32 completionTimeout, IOAsyncCallback1 callback, void* refcon);
    IOReturn ReadIsochPipeAsync(UInt8 pipeRef, void* buffer, UInt64 frameStart, UInt32 numFrames,
                                IOUSBIsocFrame* frameList, IOAsyncCallback1 callback, void* refcon);
    // Each ends the pipe's reads in flight with kIOReturnAborted.
    IOReturn AbortPipe(UInt8 pipeRef);
    IOReturn ResetPipe(UInt8 pipeRef);
    IOReturn ClearPipeStallBothEnds(UInt8 pipeRef);
    IOReturn GetBusFrameNumber(UInt64* frame, UInt64* atTime);
    // The source on which the interface's completions run; the create call
    // hands out a reference the caller releases.
    IOReturn CreateInterfaceAsyncEventSource(CFRunLoopSourceRef* source);
    CFRunLoopSourceRef GetInterfaceAsyncEventSource();

private:
    std::shared_ptr<IOUSBSimulatedDevice> mDevice;
    const int mIndex;
    bool mOpened = false;
};
