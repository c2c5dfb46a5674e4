#include "platform/iokit/IOUSBDeviceInterface.h"

#include "platform/iokit/IOIteratorObject.h"
#include "platform/iokit/IORegistry.h"
#include "platform/iokit/IORegistryEntry.h"
#include "platform/iokit/IOUSBSimulatedDevice.h"

IOUSBDeviceInterface::IOUSBDeviceInterface(std::shared_ptr<IOUSBSimulatedDevice> device) : mDevice(std::move(device))
{
}

ULONG IOUSBDeviceInterface::Release()
{
    delete this;
    return 0;
}

IOReturn IOUSBDeviceInterface::USBDeviceOpen()
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::DeviceOpen))
        return failure;
    const IOReturn result = mDevice->Open();
    mOpened = mOpened || result == kIOReturnSuccess;
    return result;
}

IOReturn IOUSBDeviceInterface::USBDeviceClose()
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::DeviceClose))
        return failure;
    if (!mOpened)
        return kIOReturnNotOpen;
    mOpened = false;
    return mDevice->Close();
}

IOReturn IOUSBDeviceInterface::GetNumberOfConfigurations(UInt8* count)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::GetNumberOfConfigurations))
        return failure;
    if (count == nullptr)
        return kIOReturnBadArgument;
    *count = static_cast<UInt8>(mDevice->GetProfile().configurations.size());
    return kIOReturnSuccess;
}

IOReturn IOUSBDeviceInterface::GetConfigurationDescriptorPtr(UInt8 index, IOUSBConfigurationDescriptorPtr* descriptor)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::GetConfigurationDescriptor))
        return failure;
    if (descriptor == nullptr)
        return kIOReturnBadArgument;
    *descriptor = mDevice->GetConfigurationDescriptor(index);
    return *descriptor != nullptr ? kIOReturnSuccess : kIOReturnBadArgument;
}

IOReturn IOUSBDeviceInterface::SetConfiguration(UInt8 value)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::SetConfiguration))
        return failure;
    return mOpened ? mDevice->SetConfiguration(value) : kIOReturnNotOpen;
}

IOReturn IOUSBDeviceInterface::CreateInterfaceIterator(IOUSBFindInterfaceRequest* request, io_iterator_t* iterator)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::CreateInterfaceIterator))
        return failure;
    if (request == nullptr || iterator == nullptr)
        return kIOReturnBadArgument;
    auto object = std::make_shared<IOIteratorObject>();
    IORegistry& registry = IORegistry::GetInstance();
    const auto& configurations = mDevice->GetProfile().configurations;
    for (size_t i = 0; i < mDevice->mInterfaceEntryIDs.size(); ++i) {
        const auto& profile = configurations[0].interfaces[i];
        if (request->bAlternateSetting != kIOUSBFindInterfaceDontCare &&
            request->bAlternateSetting != profile.alternateSetting)
            continue;
        const io_service_t service = registry.OpenHandle(mDevice->mInterfaceEntryIDs[i]);
        if (service == IO_OBJECT_NULL)
            continue;
        if (std::shared_ptr<IORegistryEntry> entry = registry.GetEntry(service))
            object->mEntries.push_back(std::move(entry));
        registry.ReleaseHandle(service);
    }
    *iterator = registry.OpenObjectHandle(std::move(object));
    return kIOReturnSuccess;
}

IOReturn IOUSBDeviceInterface::GetLocationID(UInt32* locationID)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::GetLocationID))
        return failure;
    if (locationID == nullptr)
        return kIOReturnBadArgument;
    *locationID = mDevice->GetProfile().locationID;
    return kIOReturnSuccess;
}

IOReturn IOUSBDeviceInterface::GetDeviceVendor(UInt16* vendor)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::GetDeviceVendor))
        return failure;
    if (vendor == nullptr)
        return kIOReturnBadArgument;
    *vendor = mDevice->GetProfile().vendorID;
    return kIOReturnSuccess;
}

IOReturn IOUSBDeviceInterface::GetDeviceProduct(UInt16* product)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::GetDeviceProduct))
        return failure;
    if (product == nullptr)
        return kIOReturnBadArgument;
    *product = mDevice->GetProfile().productID;
    return kIOReturnSuccess;
}

IOReturn IOUSBDeviceInterface::GetDeviceReleaseNumber(UInt16* release)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::GetDeviceReleaseNumber))
        return failure;
    if (release == nullptr)
        return kIOReturnBadArgument;
    *release = mDevice->GetProfile().releaseNumber;
    return kIOReturnSuccess;
}

IOReturn IOUSBDeviceInterface::GetDeviceSpeed(UInt8* speed)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::GetDeviceSpeed))
        return failure;
    if (speed == nullptr)
        return kIOReturnBadArgument;
    *speed = mDevice->GetProfile().speed;
    return kIOReturnSuccess;
}

IOReturn IOUSBDeviceInterface::USBGetSerialNumberStringIndex(UInt8* index)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::GetSerialNumberStringIndex))
        return failure;
    if (index == nullptr)
        return kIOReturnBadArgument;
    const auto& profile = mDevice->GetProfile();
    const bool hasString = !profile.serialNumber.empty() || profile.rawStringDescriptors.count(profile.serialNumberIndex) != 0;
    *index = hasString ? profile.serialNumberIndex : 0;
    return kIOReturnSuccess;
}

IOReturn IOUSBDeviceInterface::DeviceRequest(IOUSBDevRequest* request)
{
    if (IOReturn failure = mDevice->Check(IOUSBSimulatedCall::DeviceRequest))
        return failure;
    return mDevice->DeviceRequest(request);
}
