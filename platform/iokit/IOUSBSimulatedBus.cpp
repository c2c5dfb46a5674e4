#include "platform/iokit/IOUSBSimulatedBus.h"

#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFString.h"
#include "platform/iokit/IORegistry.h"
#include "platform/iokit/IOUSBLib.h"
#include "platform/iokit/IOUSBSimulatedDevice.h"

namespace {

void SetNumber(CFMutableDictionaryRef dictionary, const char* key, int64_t value)
{
    CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8);
    const auto number32 = static_cast<int32_t>(value);
    CFNumberRef number = value == number32 ? CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &number32)
                                           : CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &value);
    CFDictionarySetValue(dictionary, name, number);
    CFRelease(number);
    CFRelease(name);
}

} // namespace

IOUSBSimulatedBus& IOUSBSimulatedBus::GetInstance()
{
    static IOUSBSimulatedBus* const sBus = new IOUSBSimulatedBus();
    return *sBus;
}

uint64_t IOUSBSimulatedBus::Plug(const IOUSBSimulatedDeviceProfile& profile)
{
    auto device = std::make_shared<IOUSBSimulatedDevice>(profile);
    uint64_t entryID = profile.registryEntryID;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (entryID == 0 || mDevices.count(entryID) != 0)
            entryID = mNextEntryID;
        mNextEntryID = std::max(mNextEntryID, entryID) + 0x100;
        mDevices[entryID] = device;
    }
    IORegistry& registry = IORegistry::GetInstance();
    // The interfaces appear first, so a client that sees the device can open them.
    if (!profile.configurations.empty()) {
        const auto& interfaces = profile.configurations[0].interfaces;
        for (size_t i = 0; i < interfaces.size(); ++i) {
            const uint64_t interfaceID = entryID + 1 + i;
            device->mInterfaceEntryIDs.push_back(interfaceID);
            CFMutableDictionaryRef properties = CFDictionaryCreateMutable(
                kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
            SetNumber(properties, "bInterfaceNumber", interfaces[i].number);
            registry.AddEntry(interfaceID, kIOUSBInterfaceClassName, properties, profile.name, device,
                              static_cast<int>(i));
            CFRelease(properties);
        }
    }
    CFMutableDictionaryRef properties =
        CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    SetNumber(properties, kUSBVendorID, profile.vendorID);
    SetNumber(properties, kUSBProductID, profile.productID);
    SetNumber(properties, kUSBDevicePropertyLocationID, profile.locationID);
    registry.AddEntry(entryID, kIOUSBDeviceClassName, properties, profile.name, device);
    CFRelease(properties);
    return entryID;
}

std::shared_ptr<IOUSBSimulatedDevice> IOUSBSimulatedBus::Find(uint64_t entryID)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mDevices.find(entryID);
    return it != mDevices.end() ? it->second : nullptr;
}

bool IOUSBSimulatedBus::Unplug(uint64_t entryID)
{
    std::shared_ptr<IOUSBSimulatedDevice> device;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto it = mDevices.find(entryID);
        if (it == mDevices.end())
            return false;
        device = std::move(it->second);
        mDevices.erase(it);
    }
    device->Unplug();
    IORegistry& registry = IORegistry::GetInstance();
    for (uint64_t interfaceID : device->mInterfaceEntryIDs)
        registry.TerminateEntry(interfaceID);
    registry.TerminateEntry(entryID);
    return true;
}

bool IOUSBSimulatedBus::SendMessage(uint64_t entryID, uint32_t messageType)
{
    if (!Find(entryID))
        return false;
    IORegistry::GetInstance().SendMessage(entryID, messageType);
    return true;
}

bool IOUSBSimulatedBus::SetFailure(uint64_t entryID, IOUSBSimulatedCall call, IOReturn failure)
{
    std::shared_ptr<IOUSBSimulatedDevice> device = Find(entryID);
    if (!device)
        return false;
    device->SetFailure(call, failure);
    return true;
}

bool IOUSBSimulatedBus::SetHeldByOtherClient(uint64_t entryID, bool held)
{
    std::shared_ptr<IOUSBSimulatedDevice> device = Find(entryID);
    if (!device)
        return false;
    device->SetHeldByOtherClient(held);
    return true;
}

void IOUSBSimulatedBus::Reset()
{
    std::map<uint64_t, std::shared_ptr<IOUSBSimulatedDevice>> devices;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        devices.swap(mDevices);
    }
    IORegistry& registry = IORegistry::GetInstance();
    for (auto& [entryID, device] : devices) {
        device->Unplug();
        for (uint64_t interfaceID : device->mInterfaceEntryIDs)
            registry.RemoveEntry(interfaceID);
        registry.RemoveEntry(entryID);
    }
    registry.SetMatchingFailure(kIOReturnSuccess);
}
