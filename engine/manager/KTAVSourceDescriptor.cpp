/*
 * Describes a source and derives a stable ID for it by hashing its name, normalised device path
 * and source type. The constructor computes the ID once from these; usage type and extra text do
 * not enter it, so descriptors differing only there share an ID.
 */
#include "engine/manager/KTAVSourceDescriptor.h"

#include "engine/buffers/KTAVNameTables.h"
#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/core/KTAVStringHash.h"

#include <array>
#include <cstdio>

namespace {

constexpr size_t kNormalizedDeviceIDLength = 76;

std::string USBIDFragment(int32_t vendorID, int32_t productID)
{
    char text[256];
    // Pads to four lower-case hex digits: 0x1164 and 0xf5f0 give "usb#vid_1164&pid_f5f0". The
    // searches are case-sensitive, so a path in upper case does not match.
    snprintf(text, sizeof(text), "usb#vid_%04x&pid_%04x", static_cast<unsigned>(vendorID),
             static_cast<unsigned>(productID));
    return text;
}

// The device-instance fragments under which one device shows up with paths
// that differ only after their first 76 characters.
const std::array<std::string, 3>& DeviceInstanceFragments()
{
    static const std::array<std::string, 3> fragments = {
        USBIDFragment(0x1164, 0xf5f0),
        USBIDFragment(kKTAVMakerUSBVendorID, 0x0068),
        USBIDFragment(kKTAVMakerUSBVendorID, 0x0075),
    };
    return fragments;
}

} // namespace

KTAVSourceDescriptor::KTAVSourceDescriptor(int32_t sourceType, int32_t usageType, const std::string& name,
                                           const std::string& devicePath, const std::string& extra)
    : mSourceType(sourceType), mUsageType(usageType), mDevicePath(devicePath), mExtra(extra)
{
    mName = name;
    mUnitKind = KTAVUnitKindSource;
    // Must come after the name is assigned, since the hash reads it.
    mID = ComputeID(false);
}

std::string KTAVSourceDescriptor::ComputeID(bool suppressName) const
{
    // Name "Cam", path "p" and type 12 hash the text "Camp12", or "p12" with the name suppressed.
    std::string text = suppressName ? std::string() : mName;
    text += GetNormalizedDeviceID();
    text += std::to_string(mSourceType);
    return std::to_string(KTAVStringHash64(text));
}

std::string KTAVSourceDescriptor::GetNormalizedDeviceID() const
{
    for (const std::string& fragment : DeviceInstanceFragments()) {
        // A listed device with a 90-character path keeps the first 76; a shorter path comes back
        // whole.
        if (mDevicePath.find(fragment) != std::string::npos)
            return mDevicePath.substr(0, kNormalizedDeviceIDLength);
    }
    return mDevicePath;
}

bool KTAVSourceDescriptor::HasUSBID(int32_t vendorID, int32_t productID) const
{
    return mDevicePath.find(USBIDFragment(vendorID, productID)) != std::string::npos;
}

std::string KTAVSourceDescriptor::ToString() const
{
    char text[128];
    // Text beyond 127 characters is cut off.
    snprintf(text, sizeof(text), "%s: %s <%s>", KTAVGetSourceTypeName(mSourceType), mName.c_str(),
             mDevicePath.c_str());
    return text;
}
