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
