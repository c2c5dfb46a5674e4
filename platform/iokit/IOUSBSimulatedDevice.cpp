#include "platform/iokit/IOUSBSimulatedDevice.h"

#include <algorithm>
#include <cstring>

namespace {

// UTF-8 to UTF-16 units; malformed bytes become U+FFFD.
std::vector<uint16_t> ToUTF16(const std::string& text)
{
    std::vector<uint16_t> units;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<uint8_t>(text[i]);
        char32_t code = 0xFFFD;
        size_t length = 1;
        if (byte < 0x80) {
            code = byte;
        } else if ((byte & 0xE0) == 0xC0 && i + 1 < text.size()) {
            code = ((byte & 0x1Fu) << 6) | (static_cast<uint8_t>(text[i + 1]) & 0x3Fu);
            length = 2;
        } else if ((byte & 0xF0) == 0xE0 && i + 2 < text.size()) {
            code = ((byte & 0x0Fu) << 12) | ((static_cast<uint8_t>(text[i + 1]) & 0x3Fu) << 6) |
                   (static_cast<uint8_t>(text[i + 2]) & 0x3Fu);
            length = 3;
        } else if ((byte & 0xF8) == 0xF0 && i + 3 < text.size()) {
            code = ((byte & 0x07u) << 18) | ((static_cast<uint8_t>(text[i + 1]) & 0x3Fu) << 12) |
                   ((static_cast<uint8_t>(text[i + 2]) & 0x3Fu) << 6) | (static_cast<uint8_t>(text[i + 3]) & 0x3Fu);
            length = 4;
        }
        i += length;
        if (code >= 0x10000) {
            code -= 0x10000;
            units.push_back(static_cast<uint16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(code));
        }
    }
    return units;
}

} // namespace

IOUSBSimulatedDevice::IOUSBSimulatedDevice(IOUSBSimulatedDeviceProfile profile) : mProfile(std::move(profile))
{
    for (const auto& configuration : mProfile.configurations) {
        IOUSBConfigurationDescriptor descriptor;
        descriptor.bNumInterfaces = static_cast<UInt8>(configuration.interfaces.size());
        descriptor.bConfigurationValue = configuration.value;
        mDescriptors.push_back(descriptor);
    }
    if (!mProfile.configurations.empty())
        mInterfaceOpen.assign(mProfile.configurations[0].interfaces.size(), false);
}

IOReturn IOUSBSimulatedDevice::Check(IOUSBSimulatedCall call)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mUnplugged)
        return kIOReturnNoDevice;
    auto it = mProfile.failures.find(call);
    return it != mProfile.failures.end() ? it->second : kIOReturnSuccess;
}

void IOUSBSimulatedDevice::SetFailure(IOUSBSimulatedCall call, IOReturn failure)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (failure == kIOReturnSuccess)
        mProfile.failures.erase(call);
    else
        mProfile.failures[call] = failure;
}

void IOUSBSimulatedDevice::SetHeldByOtherClient(bool held)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mProfile.heldByOtherClient = held;
}

void IOUSBSimulatedDevice::Unplug()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mUnplugged = true;
    mOpen = false;
    std::fill(mInterfaceOpen.begin(), mInterfaceOpen.end(), false);
}

IOReturn IOUSBSimulatedDevice::Open()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mProfile.heldByOtherClient || mOpen)
        return kIOReturnExclusiveAccess;
    mOpen = true;
    return kIOReturnSuccess;
}

IOReturn IOUSBSimulatedDevice::Close()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mOpen)
        return kIOReturnNotOpen;
    mOpen = false;
    return kIOReturnSuccess;
}

IOReturn IOUSBSimulatedDevice::SetConfiguration(UInt8 value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mOpen)
        return kIOReturnNotOpen;
    const bool known = std::any_of(mProfile.configurations.begin(), mProfile.configurations.end(),
                                   [value](const auto& configuration) { return configuration.value == value; });
    return known ? kIOReturnSuccess : kIOReturnBadArgument;
}

IOUSBConfigurationDescriptor* IOUSBSimulatedDevice::GetConfigurationDescriptor(UInt8 index)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return index < mDescriptors.size() ? &mDescriptors[index] : nullptr;
}

IOReturn IOUSBSimulatedDevice::DeviceRequest(IOUSBDevRequest* request)
{
    if (request == nullptr)
        return kIOReturnBadArgument;
    request->wLenDone = 0;
    if (request->bmRequestType != 0x80 || request->bRequest != kUSBRqGetDescriptor ||
        (request->wValue >> 8) != kUSBStringDesc)
        return kIOUSBPipeStalled;
    const auto index = static_cast<uint8_t>(request->wValue & 0xFF);
    std::vector<uint8_t> bytes;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto raw = mProfile.rawStringDescriptors.find(index);
        if (raw != mProfile.rawStringDescriptors.end()) {
            bytes = raw->second;
        } else if (index == 0) {
            bytes = {4, kUSBStringDesc, 0x09, 0x04};
        } else if (index == mProfile.serialNumberIndex && !mProfile.serialNumber.empty()) {
            const std::vector<uint16_t> units = ToUTF16(mProfile.serialNumber);
            const size_t count = std::min<size_t>(units.size(), 126);
            bytes.push_back(static_cast<uint8_t>(2 + 2 * count));
            bytes.push_back(kUSBStringDesc);
            for (size_t i = 0; i < count; ++i) {
                bytes.push_back(static_cast<uint8_t>(units[i] & 0xFF));
                bytes.push_back(static_cast<uint8_t>(units[i] >> 8));
            }
        } else {
            return kIOUSBPipeStalled;
        }
    }
    const size_t moved = std::min<size_t>(bytes.size(), request->wLength);
    if (moved > 0 && request->pData == nullptr)
        return kIOReturnBadArgument;
    if (moved > 0)
        std::memcpy(request->pData, bytes.data(), moved);
    request->wLenDone = static_cast<UInt32>(moved);
    return kIOReturnSuccess;
}

IOReturn IOUSBSimulatedDevice::OpenInterface(int index)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (index < 0 || static_cast<size_t>(index) >= mInterfaceOpen.size())
        return kIOReturnBadArgument;
    if (mProfile.heldByOtherClient || mInterfaceOpen[static_cast<size_t>(index)])
        return kIOReturnExclusiveAccess;
    mInterfaceOpen[static_cast<size_t>(index)] = true;
    return kIOReturnSuccess;
}

IOReturn IOUSBSimulatedDevice::CloseInterface(int index)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (index < 0 || static_cast<size_t>(index) >= mInterfaceOpen.size() ||
        !mInterfaceOpen[static_cast<size_t>(index)])
        return kIOReturnNotOpen;
    mInterfaceOpen[static_cast<size_t>(index)] = false;
    return kIOReturnSuccess;
}

IOReturn IOUSBSimulatedDevice::SetAlternate(int index, UInt8 setting)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (index < 0 || mProfile.configurations.empty() ||
        static_cast<size_t>(index) >= mProfile.configurations[0].interfaces.size())
        return kIOReturnBadArgument;
    mProfile.configurations[0].interfaces[static_cast<size_t>(index)].alternateSetting = setting;
    mTransfers.SetAlternate(index, setting);
    return kIOReturnSuccess;
}
