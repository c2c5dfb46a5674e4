#include "platform/iokit/IOCFPlugInInterface.h"

#include "platform/iokit/IOUSBDeviceInterface.h"
#include "platform/iokit/IOUSBInterfaceInterface.h"
#include "platform/iokit/IOUSBSimulatedDevice.h"

IOCFPlugInInterface::IOCFPlugInInterface(std::shared_ptr<IOUSBSimulatedDevice> device, int interfaceIndex)
    : mDevice(std::move(device)), mInterfaceIndex(interfaceIndex)
{
}

HRESULT IOCFPlugInInterface::QueryInterface(REFIID iid, LPVOID* out)
{
    if (out == nullptr)
        return E_NOINTERFACE;
    *out = nullptr;
    if (mInterfaceIndex < 0) {
        if (!CFUUIDBytesEqual(iid, CFUUIDGetUUIDBytes(kIOUSBDeviceInterfaceID)) ||
            mDevice->Check(IOUSBSimulatedCall::QueryDeviceInterface) != kIOReturnSuccess)
            return E_NOINTERFACE;
        *out = new IOUSBDeviceInterface(mDevice);
        return S_OK;
    }
    if (!CFUUIDBytesEqual(iid, CFUUIDGetUUIDBytes(kIOUSBInterfaceInterfaceID)) ||
        mDevice->Check(IOUSBSimulatedCall::QueryInterfaceInterface) != kIOReturnSuccess)
        return E_NOINTERFACE;
    *out = new IOUSBInterfaceInterface(mDevice, mInterfaceIndex);
    return S_OK;
}

ULONG IOCFPlugInInterface::Release()
{
    delete this;
    return 0;
}
