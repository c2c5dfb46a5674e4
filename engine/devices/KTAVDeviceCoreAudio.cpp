/*
 * Lists the CoreAudio devices of one direction and classifies each from its transport, USB
 * identity, terminal type and wording. GetSourceDescriptors asks EnumerateDevices for the inputs;
 * EnumerateDevices fetches the object IDs and has OutputDeviceDescriptorForAudioObjectID describe
 * each one, dropping empty records and repeated UIDs. The listing functions are static or free and
 * touch no instance, so they need no Init. An instance itself only moves its unit state between
 * Paused and Uninitialized.
 */
#include "engine/devices/KTAVDeviceCoreAudio.h"

#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/devices/CoreAudioUtilities.h"
#include "engine/devices/IOKitUSBHelpers.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include <cstdlib>

namespace {

// A CFString property of the device; null when it cannot be read.
CFStringRef ReadText(AudioObjectID device, AudioObjectPropertySelector selector, AudioObjectPropertyScope scope)
{
    AudioObjectPropertyAddress address{selector, scope, kAudioObjectPropertyElementMain};
    CFStringRef text = nullptr;
    UInt32 size = sizeof(text);
    if (AudioObjectGetPropertyData(device, &address, 0, nullptr, &size, &text) != kAudioHardwareNoError)
        return nullptr;
    // The caller owns the string and must release it with CFRelease.
    return text;
}

// Failure gives 0, the same as a property that really is 0, so callers treat an unreadable number
// as one that matches none of their cases.
UInt32 ReadNumber(AudioObjectID device, AudioObjectPropertySelector selector, AudioObjectPropertyScope scope)
{
    AudioObjectPropertyAddress address{selector, scope, kAudioObjectPropertyElementMain};
    UInt32 value = 0;
    UInt32 size = sizeof(value);
    if (AudioObjectGetPropertyData(device, &address, 0, nullptr, &size, &value) != kAudioHardwareNoError)
        return 0;
    return value;
}

// A substring test that ignores case: "BuiltInMicrophoneDevice" contains "microphone".
bool Contains(CFStringRef text, const char* word)
{
    CFStringRef needle = CFStringCreateWithCString(kCFAllocatorDefault, word, kCFStringEncodingUTF8);
    const bool found = CFStringFind(text, needle, kCFCompareCaseInsensitive).location != kCFNotFound;
    CFRelease(needle);
    return found;
}

} // namespace

KTAVDeviceCoreAudio::KTAVDeviceCoreAudio(const std::string& name, const KVCMap* properties, const KTAVUnitPtr& owner)
    : KTAVDevice(name, properties, owner)
{
}

KTAVDeviceCoreAudio::~KTAVDeviceCoreAudio()
{
    // The call is qualified because a destructor does not dispatch to a derived class; overrides
    // of Deinit further down are already out of reach here.
    if (GetUnitState() != KTAVUnitStateUninitialized) {
        KTAVAssertionFailed();
        KTAVDeviceCoreAudio::Deinit();
    }
}

KTAVResult KTAVDeviceCoreAudio::Init()
{
    StoreUnitState(KTAVUnitStatePaused);
    return KTAVResult::Ok;
}

void KTAVDeviceCoreAudio::Deinit()
{
    StoreUnitState(KTAVUnitStateUninitialized);
    KTAVFilter::Deinit();
}

std::vector<KTAVSourceDescriptor> KTAVDeviceCoreAudio::GetSourceDescriptors()
{
    std::vector<KTAVSourceDescriptor> sources;
    for (const KTAVDeviceDescriptor& record : EnumerateDevices(KTAVDeviceTypeInput)) {
        KTAVSourceDescriptor source(2, 2, record.mName, record.mDevicePath, "");
        // The path is the AudioObjectID in decimal, so the source ID holds only while CoreAudio
        // keeps that number for the device.
        source.mID = KTAVDeviceDescriptor::ComputeID(record);
        sources.push_back(std::move(source));
    }
    return sources;
}

std::vector<KTAVDeviceDescriptor> KTAVDeviceCoreAudio::EnumerateDevices(KTAVDeviceType direction)
{
    std::vector<KTAVDeviceDescriptor> records;
    // A direction other than input or output has no scope here and gives an empty list.
    AudioObjectPropertyScope scope = 0;
    if (direction == KTAVDeviceTypeInput)
        scope = kAudioDevicePropertyScopeInput;
    else if (direction == KTAVDeviceTypeOutput)
        scope = kAudioDevicePropertyScopeOutput;
    else
        return records;
    AudioObjectPropertyAddress address{kAudioHardwarePropertyDevices, scope, kAudioObjectPropertyElementMain};
    UInt32 size = 0;
    // The first call asks only for the size in bytes; the second, below, fills a buffer of that
    // size.
    if (AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &address, 0, nullptr, &size) != kAudioHardwareNoError)
        return records;
    // The extra byte keeps the request above zero when there are no devices, so a null result
    // means that memory ran out.
    auto* list = static_cast<AudioObjectID*>(std::calloc(1, static_cast<size_t>(size) + 1));
    if (list == nullptr)
        return records;
    if (AudioObjectGetPropertyData(kAudioObjectSystemObject, &address, 0, nullptr, &size, list) !=
        kAudioHardwareNoError) {
        std::free(list);
        return records;
    }
    // The second call rewrote size with the bytes it delivered, so a list that shrank between the
    // calls is read only as far as it was filled: 12 bytes give 3 IDs.
    for (UInt32 i = 0; i < size / sizeof(AudioObjectID); ++i) {
        // A fresh object for each device, so that the kind and USB identity found for one cannot
        // leak into the next.
        KTAVDeviceCapabilitiesAudioCapture capabilities;
        KTAVDeviceDescriptor record = OutputDeviceDescriptorForAudioObjectID(list[i], scope, direction, capabilities);
        record.mCapabilities = std::make_shared<KTAVDeviceCapabilitiesAudioCapture>(capabilities);
        // The type stays None when the device could not be described; this is the only sign of
        // failure.
        if (record.mDeviceType == KTAVDeviceTypeNone)
            continue;
        // The hardware ID is the CoreAudio UID. The first record with a given UID wins, which
        // keeps CoreAudio's order.
        bool seen = false;
        for (const auto& kept : records)
            seen = seen || kept.mHardwareID == record.mHardwareID;
        if (!seen)
            records.push_back(std::move(record));
    }
    std::free(list);
    return records;
}

KTAVDeviceDescriptor OutputDeviceDescriptorForAudioObjectID(AudioObjectID device, AudioObjectPropertyScope scope,
                                                            KTAVDeviceType deviceType,
                                                            KTAVDeviceCapabilitiesAudioCapture& capabilities)
{
    // The device type is set only after the stream, UID and name checks, so each early return
    // hands back a record the caller skips.
    KTAVDeviceDescriptor record;
    AudioObjectPropertyAddress streams{kAudioDevicePropertyStreams, scope, kAudioObjectPropertyElementMain};
    UInt32 size = 0;
    // The full stream count: a device with a multiple of 256 streams has streams.
    if (AudioObjectGetPropertyDataSize(device, &streams, 0, nullptr, &size) != kAudioHardwareNoError ||
        size / sizeof(AudioStreamID) == 0)
        return record;
    CFStringRef uid = ReadText(device, kAudioDevicePropertyDeviceUID, scope);
    if (uid == nullptr)
        return record;
    CFStringRef name = ReadText(device, kAudioObjectPropertyName, scope);
    if (name == nullptr) {
        // From here on each exit has to release the UID, and after the name is read both strings.
        CFRelease(uid);
        return record;
    }
    const UInt32 transport = ReadNumber(device, kAudioDevicePropertyTransportType, scope);
    const UInt32 terminal = ReadNumber(device, kAudioStreamPropertyTerminalType, scope);

    record.mName = StringForCFString(name);
    record.mHardwareID = StringForCFString(uid);
    record.mDevicePath = std::to_string(device);
    record.mDeviceType = deviceType;

    if (transport == kAudioDeviceTransportTypeUSB) {
        const std::string deviceName = record.mName;
        // The USB device is found by its name, which must equal the CoreAudio name exactly.
        // Without a match the identity stays as the caller passed it.
        IOKit::EnumerateUSBDevices([&](const IOKit::Device& usb) {
            if (usb.name != deviceName)
                return false;
            capabilities.mIdentity.mBus = KTAVDeviceBusUSB;
            capabilities.mIdentity.mVendorID = usb.vendorID;
            capabilities.mIdentity.mProductID = usb.productID;
            // Only the low 16 bits of the location are kept: 0x14123400 gives 0x3400.
            capabilities.mIdentity.mSubKey = static_cast<int32_t>(usb.locationID & 0xFFFF);
            if (usb.vendorID == kKTAVMakerUSBVendorID &&
                (usb.productID == 0x006E || usb.productID == 0x0070 || usb.productID == 0x0072)) {
                // These products get their kind from the direction alone, 3 for input and 4 for
                // output. As it is no longer 0, the terminal type and wording below are not
                // consulted.
                if (deviceType == KTAVDeviceTypeInput)
                    capabilities.mDeviceKind = 3;
                else if (deviceType == KTAVDeviceTypeOutput)
                    capabilities.mDeviceKind = 4;
            }
            return true;
        });
    }

    if (transport == kAudioDeviceTransportTypeVirtual) {
        capabilities.mTransportKind = 1;
    } else {
        // Any transport other than virtual lands here, including one that could not be read and
        // came back as 0.
        capabilities.mTransportKind = 2;
        // The first match decides: the terminal type goes before the UID's wording, and the UID
        // before the name. A UID holding both "headphone" and "microphone" therefore gives 3. With
        // no match the kind stays 0.
        if (capabilities.mDeviceKind == 0) {
            if (terminal == kAudioStreamTerminalTypeMicrophone)
                capabilities.mDeviceKind = 3;
            else if (terminal == kAudioStreamTerminalTypeHeadphones)
                capabilities.mDeviceKind = 2;
            else if (terminal == kAudioStreamTerminalTypeSpeaker || terminal == kAudioStreamTerminalTypeReceiverSpeaker ||
                     terminal == kAudioStreamTerminalTypeLFESpeaker)
                capabilities.mDeviceKind = 1;
            else if (Contains(uid, "microphone"))
                capabilities.mDeviceKind = 3;
            else if (Contains(uid, "headphone"))
                capabilities.mDeviceKind = 2;
            else if (Contains(uid, "speaker"))
                capabilities.mDeviceKind = 1;
            else if (Contains(name, "airpods"))
                capabilities.mDeviceKind = deviceType == KTAVDeviceTypeInput ? 3 : 2;
        }
    }
    // Both strings are used up to the last Contains call, so they are released only here.
    CFRelease(name);
    CFRelease(uid);
    return record;
}
