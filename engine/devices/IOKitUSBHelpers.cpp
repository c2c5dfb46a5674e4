/*
 * Wraps IOKit matching, plug-in and iterator calls into lookups that hand back one owned object or
 * a null. A device service is found through a matching dictionary, its object comes from the
 * service's plug-in, and interfaces are found from that object and obtained the same way. The walk
 * over devices uses the same path without opening the device, and reads the serial number through
 * the string descriptor request and its decoder. References not handed to the caller are dropped
 * along the way, so a new early return has to release what was taken before it.
 */
#include "engine/devices/IOKitUSBHelpers.h"

#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFString.h"
#include "platform/iokit/IOCFPlugIn.h"
#include "platform/iokit/IOUSBLib.h"

#include <cstring>

namespace IOKit {

namespace {

// CFNumberCreate reads value through its address as a 32-bit integer, so the parameter has to keep
// that width. The 16-bit IDs widen without a sign: 0xFFFF is stored as 65535, not -1.
bool SetNumber(CFMutableDictionaryRef dictionary, CFStringRef key, int32_t value)
{
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
    if (number == nullptr)
        return false;
    CFDictionarySetValue(dictionary, key, number);
    // The dictionary retained the number when it was set, so this drops only the reference from
    // CFNumberCreate.
    CFRelease(number);
    return true;
}

// The object the plug-in of service hands out for the interface ID; null on
// any failure. The plug-in is destroyed either way.
void* QueryPlugIn(io_service_t service, CFUUIDRef pluginType, CFUUIDRef interfaceID)
{
    IOCFPlugInInterface* plugin = nullptr;
    SInt32 score = 0;
    if (IOCreatePlugInInterfaceForService(service, pluginType, kIOCFPlugInInterfaceID, &plugin, &score) !=
            kIOReturnSuccess ||
        plugin == nullptr)
        return nullptr;
    void* object = nullptr;
    // QueryInterface gives the object a reference of its own, so it outlives the plug-in destroyed
    // next and the caller has to Release it. The result is examined after the destruction, which
    // lets success and failure share it.
    const HRESULT result = plugin->QueryInterface(CFUUIDGetUUIDBytes(interfaceID), &object);
    IODestroyPlugInInterface(plugin);
    if (result != S_OK || object == nullptr)
        return nullptr;
    return object;
}

// Writes one code point as one to four bytes, the lead byte holding the top bits and the others
// six bits each. U+20AC takes three: 0xE0 | 0x2 = 0xE2, 0x80 | 0x02 = 0x82, 0x80 | 0x2C = 0xAC.
// Surrogates are not filtered here; the decoder refuses unpaired ones before it calls.
void AppendUTF8(std::string& text, char32_t code)
{
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Counts UTF-8 bytes, not characters: 85 three-byte characters make 255 and fit, 86 make 258 and
// are refused.
constexpr size_t kStringBufferSize = 256;

} // namespace

// The result carries one reference, which the receiver either releases or passes to a call that
// consumes it, as FindUSBDevice does.
CFMutableDictionaryRef CreateUSBDeviceMatching(uint16_t vendorID, uint16_t productID)
{
    CFMutableDictionaryRef matching = IOServiceMatching(kIOUSBDeviceClassName);
    if (matching == nullptr)
        return nullptr;
    // A dictionary lacking one of the numbers would match more devices than asked for, so a
    // half-filled one is dropped.
    if (!SetNumber(matching, CFSTR("idVendor"), vendorID) || !SetNumber(matching, CFSTR("idProduct"), productID)) {
        CFRelease(matching);
        return nullptr;
    }
    return matching;
}

// The iterator hands out each service with a reference. The one returned keeps it for the caller,
// while rejected ones are released inside the loop. Location 0 takes the first match without
// creating a device object.
io_service_t FindUSBDevice(uint32_t vendorID, uint32_t productID, uint32_t locationID)
{
    CFMutableDictionaryRef matching =
        CreateUSBDeviceMatching(static_cast<uint16_t>(vendorID), static_cast<uint16_t>(productID));
    if (matching == nullptr)
        return IO_OBJECT_NULL;
    io_iterator_t iterator = IO_OBJECT_NULL;
    // This call consumes the dictionary's reference whether it succeeds or fails, so matching must
    // not be released or used afterwards.
    if (IOServiceGetMatchingServices(kIOMainPortDefault, matching, &iterator) != kIOReturnSuccess)
        return IO_OBJECT_NULL;
    io_service_t found = IO_OBJECT_NULL;
    while (io_service_t service = IOIteratorNext(iterator)) {
        if (locationID == 0) {
            found = service;
            break;
        }
        // Reading the location needs only the device object, so the device is not opened and a
        // client that has it open is not disturbed.
        IOUSBDeviceInterface* device = OpenUSBDevice(service, false);
        if (device == nullptr) {
            IOObjectRelease(service);
            break;
        }
        UInt32 location = 0;
        // A location that cannot be read becomes 0, which cannot equal locationID, because 0 was
        // handled above.
        if (device->GetLocationID(&location) != kIOReturnSuccess)
            location = 0;
        device->Release();
        if (location == locationID) {
            found = service;
            break;
        }
        IOObjectRelease(service);
    }
    IOObjectRelease(iterator);
    return found;
}

// The service reference is neither taken over nor released, so the caller still owes its release,
// even after a null result.
IOUSBDeviceInterface* OpenUSBDevice(io_service_t service, bool open)
{
    if (service == IO_OBJECT_NULL)
        return nullptr;
    auto* device = static_cast<IOUSBDeviceInterface*>(
        QueryPlugIn(service, kIOUSBDeviceUserClientTypeID, kIOUSBDeviceInterfaceID));
    if (device == nullptr || !open)
        return device;
    if (device->USBDeviceOpen() != kIOReturnSuccess) {
        device->Release();
        return nullptr;
    }
    UInt8 configurations = 0;
    IOUSBConfigurationDescriptorPtr descriptor = nullptr;
    // The conditions run left to right: the descriptor is asked for only when a configuration
    // exists, and dereferenced only once delivered. The 0 is a position in the device's list,
    // whereas SetConfiguration wants the value stored in the descriptor, which can differ, for
    // instance 1.
    if (device->GetNumberOfConfigurations(&configurations) != kIOReturnSuccess || configurations == 0 ||
        device->GetConfigurationDescriptorPtr(0, &descriptor) != kIOReturnSuccess || descriptor == nullptr ||
        device->SetConfiguration(descriptor->bConfigurationValue) != kIOReturnSuccess) {
        // Closed before the release, so the device is free for the next client.
        device->USBDeviceClose();
        device->Release();
        return nullptr;
    }
    return device;
}

// With a null device, speed keeps its former value; otherwise the code of the device call is
// passed on unchanged.
IOReturn GetUSBDeviceSpeed(IOUSBDeviceInterface* device, uint8_t& speed)
{
    if (device == nullptr)
        return kIOReturnBadArgument;
    return device->GetDeviceSpeed(&speed);
}

// Interfaces exist only under a set configuration, which OpenUSBDevice selects when asked to open.
// The service returned carries a reference that the caller releases.
io_service_t FindUSBInterface(IOUSBDeviceInterface* device, uint8_t interfaceNumber)
{
    if (device == nullptr)
        return IO_OBJECT_NULL;
    // The request has no field for an interface number, so its four fields are wildcards and the
    // number is compared in the loop.
    IOUSBFindInterfaceRequest request;
    request.bInterfaceClass = kIOUSBFindInterfaceDontCare;
    request.bInterfaceSubClass = kIOUSBFindInterfaceDontCare;
    request.bInterfaceProtocol = kIOUSBFindInterfaceDontCare;
    request.bAlternateSetting = kIOUSBFindInterfaceDontCare;
    io_iterator_t iterator = IO_OBJECT_NULL;
    if (device->CreateInterfaceIterator(&request, &iterator) != kIOReturnSuccess)
        return IO_OBJECT_NULL;
    io_service_t found = IO_OBJECT_NULL;
    while (io_service_t service = IOIteratorNext(iterator)) {
        auto* interface = static_cast<IOUSBInterfaceInterface*>(
            QueryPlugIn(service, kIOUSBInterfaceUserClientTypeID, kIOUSBInterfaceInterfaceID));
        if (interface == nullptr) {
            IOObjectRelease(service);
            break;
        }
        UInt8 number = 255;
        if (interface->GetInterfaceNumber(&number) != kIOReturnSuccess)
            number = 255;
        // The object served only to read the number. The service is what gets returned, and
        // OpenUSBInterface makes a new object from it.
        interface->Release();
        if (number == interfaceNumber) {
            found = service;
            break;
        }
        IOObjectRelease(service);
    }
    IOObjectRelease(iterator);
    return found;
}

// Setting 0 sends no request and leaves the interface in the setting it has. A result obtained
// without open needs only its Release; an opened one goes to CloseUSBInterface.
IOUSBInterfaceInterface* OpenUSBInterface(io_service_t interfaceService, uint8_t alternateSetting, bool open)
{
    if (interfaceService == IO_OBJECT_NULL)
        return nullptr;
    auto* interface = static_cast<IOUSBInterfaceInterface*>(
        QueryPlugIn(interfaceService, kIOUSBInterfaceUserClientTypeID, kIOUSBInterfaceInterfaceID));
    if (interface == nullptr)
        return nullptr;
    // A setting that cannot be selected must not pass for the one asked for.
    if (alternateSetting != 0 && interface->SetAlternateInterface(alternateSetting) != kIOReturnSuccess) {
        interface->Release();
        return nullptr;
    }
    if (!open)
        return interface;
    UInt8 endpoints = 0;
    if (interface->USBInterfaceOpen() != kIOReturnSuccess) {
        interface->Release();
        return nullptr;
    }
    if (interface->GetNumEndpoints(&endpoints) != kIOReturnSuccess) {
        // Closed before the release: a released open interface stays held,
        // and every later open of it would fail.
        interface->USBInterfaceClose();
        interface->Release();
        return nullptr;
    }
    return interface;
}

// Meant for an opened interface. The pointer is passed by value, so the caller's copy is not
// cleared and must not be used afterwards.
void CloseUSBInterface(IOUSBInterfaceInterface* interface)
{
    if (interface == nullptr)
        return;
    interface->USBInterfaceClose();
    interface->Release();
}

// Closes before dropping the reference, as for an interface. Interface objects obtained from the
// device are not touched and need their own CloseUSBInterface.
void CloseUSBDevice(IOUSBDeviceInterface* device)
{
    if (device == nullptr)
        return;
    device->USBDeviceClose();
    device->Release();
}

// The layout is a length byte, a type byte that is not examined, then two-byte units. The bytes 06
// 03 41 00 42 00 with 6 transferred give two units and "AB"; with 5 transferred the length is cut
// to 5, (5 - 2) / 2 leaves one unit, and the text is "A".
IOReturn DecodeUSBStringDescriptor(const uint8_t* bytes, size_t transferred, std::string& text)
{
    if (bytes == nullptr || transferred < 2)
        return kIOReturnError;
    // A length byte beyond what the device sent would read the zeroed rest
    // of the buffer as text, and an odd count half a unit.
    const size_t length = std::min<size_t>(bytes[0], transferred);
    if (length < 2)
        return kIOReturnError;
    // A length of exactly 2 gives no units and succeeds with an empty text.
    const size_t units = (length - 2) / 2;
    std::string converted;
    for (size_t i = 0; i < units; ++i) {
        const char16_t unit = static_cast<char16_t>(bytes[2 + 2 * i] | (bytes[3 + 2 * i] << 8));
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= units)
                return kIOReturnError;
            const char16_t next = static_cast<char16_t>(bytes[4 + 2 * i] | (bytes[5 + 2 * i] << 8));
            if (next < 0xDC00 || next > 0xDFFF)
                return kIOReturnError;
            // A pair holds the code point less 0x10000, upper ten bits first: D83D DE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            AppendUTF8(converted, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (next - 0xDC00));
            // Skips the low half just used; otherwise the next round would refuse it as unpaired.
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return kIOReturnError;
        } else {
            AppendUTF8(converted, unit);
        }
    }
    // The text is converted into a buffer of 256 bytes, its end included.
    if (converted.size() >= kStringBufferSize)
        return kIOReturnError;
    // The output is assigned only here, so on any error the caller's string stays as it was.
    text = std::move(converted);
    return kIOReturnSuccess;
}

IOReturn GetUSBStringDescriptor(IOUSBDeviceInterface* device, uint8_t index, std::string& text)
{
    if (device == nullptr)
        return kIOReturnBadArgument;
    uint8_t buffer[256];
    std::memset(buffer, 0, sizeof(buffer));
    IOUSBDevRequest request;
    request.bmRequestType = 0x80;
    request.bRequest = kUSBRqGetDescriptor;
    // The descriptor type goes into the high byte and the index into the low one: type 3 with
    // index 2 gives 0x0302.
    request.wValue = static_cast<UInt16>((kUSBStringDesc << 8) | index);
    request.wIndex = 0x0409;
    request.wLength = sizeof(buffer);
    request.pData = buffer;
    const IOReturn result = device->DeviceRequest(&request);
    if (result != kIOReturnSuccess)
        return result;
    // The transfer may fill only part of the buffer, so the count that arrived is passed on,
    // capped at the buffer's size.
    return DecodeUSBStringDescriptor(buffer, std::min<size_t>(request.wLenDone, sizeof(buffer)), text);
}

IOReturn EnumerateUSBDevices(const DeviceCallback& callback)
{
    return EnumerateUSBDevicesOfVendor(0, callback);
}

// A device that gives no object or fails a required read is skipped, and the walk still reports
// success. The record lives for one callback, so a callback that wants to keep it has to copy it.
IOReturn EnumerateUSBDevicesOfVendor(uint16_t vendorID, const DeviceCallback& callback)
{
    if (!callback)
        return kIOReturnBadArgument;
    io_iterator_t iterator = IO_OBJECT_NULL;
    // The listing consumes the matching dictionary, so no reference to it is kept for release.
    const IOReturn listed =
        IOServiceGetMatchingServices(kIOMainPortDefault, IOServiceMatching(kIOUSBDeviceClassName), &iterator);
    if (listed != kIOReturnSuccess)
        return listed;
    while (io_service_t service = IOIteratorNext(iterator)) {
        IOUSBDeviceInterface* device = OpenUSBDevice(service, false);
        if (device == nullptr) {
            IOObjectRelease(service);
            continue;
        }
        Device record;
        io_name_t name = {};
        UInt16 vendor = 0;
        // The vendor is read first so that devices of other vendors are dropped before further
        // queries. A failed read passes the filter and is caught by the check of read below.
        bool read = device->GetDeviceVendor(&vendor) == kIOReturnSuccess;
        if (read && vendorID != 0 && vendor != vendorID) {
            device->Release();
            IOObjectRelease(service);
            continue;
        }
        record.vendorID = vendor;
        // The chain stops at the first failure, so a record reaches the callback only with all of
        // these fields filled.
        read = read && device->GetLocationID(&record.locationID) == kIOReturnSuccess &&
               device->GetDeviceProduct(&record.productID) == kIOReturnSuccess &&
               device->GetDeviceReleaseNumber(&record.releaseNumber) == kIOReturnSuccess &&
               IORegistryEntryGetName(service, name) == kIOReturnSuccess &&
               IORegistryEntryGetRegistryEntryID(service, &record.registryEntryID) == kIOReturnSuccess;
        if (!read) {
            device->Release();
            IOObjectRelease(service);
            continue;
        }
        record.name = name;
        UInt8 serialIndex = 0;
        // Index 0 means the device has no serial string. Unlike the fields above, a serial that
        // cannot be read does not drop the device.
        if (device->USBGetSerialNumberStringIndex(&serialIndex) == kIOReturnSuccess && serialIndex != 0) {
            std::string serial;
            if (GetUSBStringDescriptor(device, serialIndex, serial) == kIOReturnSuccess)
                record.serialNumber = serial;
        }
        // The answer is stored and acted on only after both releases, so stopping early leaks
        // neither the object nor the service.
        const bool stop = callback(record);
        device->Release();
        IOObjectRelease(service);
        if (stop)
            break;
    }
    IOObjectRelease(iterator);
    return kIOReturnSuccess;
}

} // namespace IOKit
