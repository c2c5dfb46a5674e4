#include "platform/iokit/IOUSBInterfaceInterface.h"

#include "platform/iokit/IOUSBSimulatedDevice.h"

IOUSBInterfaceInterface::IOUSBInterfaceInterface(std::shared_ptr<IOUSBSimulatedDevice> device, int index)
    : mDevice(std::move(device)), mIndex(index)
{
}

ULONG IOUSBInterfaceInterface::Release()
{
    delete this;
    return 0;
}

IOReturn IOUSBInterfaceInterface::USBInterfaceOpen()
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::InterfaceOpen))
        return failure;
    const IOReturn result = mDevice->OpenInterface(mIndex);
    mOpened = mOpened || result == kIOReturnSuccess;
    return result;
}

IOReturn IOUSBInterfaceInterface::USBInterfaceClose()
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::InterfaceClose))
        return failure;
    if (!mOpened)
        return kIOReturnNotOpen;
    mOpened = false;
    return mDevice->CloseInterface(mIndex);
}

IOReturn IOUSBInterfaceInterface::SetAlternateInterface(UInt8 setting)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::SetAlternateInterface))
        return failure;
    return mDevice->SetAlternate(mIndex, setting);
}

IOReturn IOUSBInterfaceInterface::GetInterfaceNumber(UInt8* number)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::GetInterfaceNumber))
        return failure;
    if (number == nullptr)
        return kIOReturnBadArgument;
    *number = mDevice->GetProfile().configurations[0].interfaces[static_cast<size_t>(mIndex)].number;
    return kIOReturnSuccess;
}

IOReturn IOUSBInterfaceInterface::GetNumEndpoints(UInt8* count)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::GetNumEndpoints))
        return failure;
    if (count == nullptr)
        return kIOReturnBadArgument;
    *count = mDevice->GetProfile().configurations[0].interfaces[static_cast<size_t>(mIndex)].endpoints;
    return kIOReturnSuccess;
}

IOReturn IOUSBInterfaceInterface::GetDeviceVendor(UInt16* vendor)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::GetDeviceVendor))
        return failure;
    if (vendor == nullptr)
        return kIOReturnBadArgument;
    *vendor = mDevice->GetProfile().vendorID;
    return kIOReturnSuccess;
}

IOReturn IOUSBInterfaceInterface::GetDeviceProduct(UInt16* product)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::GetDeviceProduct))
        return failure;
    if (product == nullptr)
        return kIOReturnBadArgument;
    *product = mDevice->GetProfile().productID;
    return kIOReturnSuccess;
}

IOReturn IOUSBInterfaceInterface::ControlRequestTO(UInt8 pipeRef, IOUSBDevRequestTO* request)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::ControlRequest))
        return failure;
    if (pipeRef != 0)
        return kIOReturnBadArgument;
    return mDevice->GetTransfers().ControlRequest(request);
}

IOReturn IOUSBInterfaceInterface::ReadPipeAsync(UInt8 pipeRef, void* buffer, UInt32 size, IOAsyncCallback1 callback,
                                                void* refcon)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::ReadPipe))
        return failure;
    return mDevice->GetTransfers().ReadPipeAsync(mIndex, pipeRef, buffer, size, callback, refcon);
}

IOReturn IOUSBInterfaceInterface::ReadPipeAsyncTO(UInt8 pipeRef, void* buffer, UInt32 size, UInt32, UInt32,
                                                  IOAsyncCallback1 callback, void* refcon)
{
    return ReadPipeAsync(pipeRef, buffer, size, callback, refcon);
}

IOReturn IOUSBInterfaceInterface::ReadIsochPipeAsync(UInt8 pipeRef, void* buffer, UInt64 frameStart,
                                                     UInt32 numFrames, IOUSBIsocFrame* frameList,
                                                     IOAsyncCallback1 callback, void* refcon)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::ReadIsochPipe))
        return failure;
    return mDevice->GetTransfers().ReadIsochPipeAsync(mIndex, pipeRef, buffer, frameStart, numFrames, frameList,
                                                      callback, refcon);
}

IOReturn IOUSBInterfaceInterface::AbortPipe(UInt8 pipeRef)
{
    return mDevice->GetTransfers().AbortPipe(mIndex, pipeRef);
}

IOReturn IOUSBInterfaceInterface::ResetPipe(UInt8 pipeRef)
{
    return mDevice->GetTransfers().AbortPipe(mIndex, pipeRef);
}

IOReturn IOUSBInterfaceInterface::ClearPipeStallBothEnds(UInt8 pipeRef)
{
    return mDevice->GetTransfers().AbortPipe(mIndex, pipeRef);
}

IOReturn IOUSBInterfaceInterface::GetBusFrameNumber(UInt64* frame, UInt64* atTime)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::GetBusFrameNumber))
        return failure;
    if (atTime != nullptr)
        *atTime = 0;
    return mDevice->GetTransfers().GetBusFrameNumber(frame);
}

IOReturn IOUSBInterfaceInterface::CreateInterfaceAsyncEventSource(CFRunLoopSourceRef* source)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::CreateInterfaceAsyncEventSource))
        return failure;
    return mDevice->GetTransfers().CreateEventSource(mIndex, source);
}

CFRunLoopSourceRef IOUSBInterfaceInterface::GetInterfaceAsyncEventSource()
{
    return mDevice->GetTransfers().GetEventSource(mIndex);
}
