#include "platform/iokit/IOCFPlugIn.h"

#include "platform/iokit/IORegistry.h"
#include "platform/iokit/IORegistryEntry.h"
#include "platform/iokit/IOUSBSimulatedDevice.h"

namespace {

CFUUIDRef UUID(const uint8_t (&b)[16])
{
    return CFUUIDGetConstantUUIDWithBytes(kCFAllocatorDefault, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8],
                                          b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

} // namespace

CFUUIDRef IOUSBDeviceUserClientTypeID()
{
    static const uint8_t b[16] = {0x9D, 0xC7, 0xB7, 0x80, 0x9E, 0xC0, 0x11, 0xD4,
                                  0xA5, 0x4F, 0x00, 0x0A, 0x27, 0x05, 0x28, 0x61};
    return UUID(b);
}

CFUUIDRef IOUSBInterfaceUserClientTypeID()
{
    static const uint8_t b[16] = {0x2D, 0x97, 0x86, 0xC6, 0x9E, 0xF3, 0x11, 0xD4,
                                  0xAD, 0x51, 0x00, 0x0A, 0x27, 0x05, 0x28, 0x61};
    return UUID(b);
}

CFUUIDRef IOCFPlugInInterfaceID()
{
    static const uint8_t b[16] = {0xC2, 0x44, 0xE8, 0x58, 0x10, 0x9C, 0x11, 0xD4,
                                  0x91, 0xD4, 0x00, 0x50, 0xE4, 0xC6, 0x42, 0x6F};
    return UUID(b);
}

CFUUIDRef IOUSBDeviceInterfaceID()
{
    static const uint8_t b[16] = {0x5C, 0x81, 0x87, 0xD0, 0x9E, 0xF3, 0x11, 0xD4,
                                  0x8B, 0x45, 0x00, 0x0A, 0x27, 0x05, 0x28, 0x61};
    return UUID(b);
}

CFUUIDRef IOUSBInterfaceInterfaceID()
{
    static const uint8_t b[16] = {0x6C, 0x0D, 0x38, 0xC3, 0xB0, 0x93, 0x4E, 0xA7,
                                  0x80, 0x9B, 0x09, 0xFB, 0x5D, 0xDD, 0xAC, 0x16};
    return UUID(b);
}

kern_return_t IOCreatePlugInInterfaceForService(io_service_t service, CFUUIDRef pluginType, CFUUIDRef interfaceType,
                                                IOCFPlugInInterface** plugin, SInt32* score)
{
    if (plugin == nullptr || pluginType == nullptr || interfaceType == nullptr)
        return kIOReturnBadArgument;
    *plugin = nullptr;
    std::shared_ptr<IORegistryEntry> entry = IORegistry::GetInstance().GetEntry(service);
    if (!entry)
        return kIOReturnBadArgument;
    if (!entry->mUSBDevice || !CFEqual(interfaceType, kIOCFPlugInInterfaceID))
        return kIOReturnUnsupported;
    const bool deviceType = CFEqual(pluginType, kIOUSBDeviceUserClientTypeID) && entry->mInterfaceIndex < 0;
    const bool interfaceKind = CFEqual(pluginType, kIOUSBInterfaceUserClientTypeID) && entry->mInterfaceIndex >= 0;
    if (!deviceType && !interfaceKind)
        return kIOReturnUnsupported;
    const IOReturn failure = entry->mUSBDevice->Check(deviceType ? IOUSBSimulatedCall::CreateDevicePlugIn
                                                                 : IOUSBSimulatedCall::CreateInterfacePlugIn);
    if (failure != kIOReturnSuccess)
        return failure;
    *plugin = new IOCFPlugInInterface(entry->mUSBDevice, entry->mInterfaceIndex);
    if (score != nullptr)
        *score = 0;
    return kIOReturnSuccess;
}

kern_return_t IODestroyPlugInInterface(IOCFPlugInInterface* plugin)
{
    if (plugin == nullptr)
        return kIOReturnBadArgument;
    plugin->Release();
    return kIOReturnSuccess;
}
