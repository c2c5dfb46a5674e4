/*
 * Identifies a Metal device by reading its name as ASCII and deriving the maker and registry ID
 * from it.
 */
#include "portable-core/frames/metal/CMetalDeviceEntry.h"

#include <atomic>
#include <cstring>

#include "platform/foundation/NSString.h"
#include "platform/metal/MTLDevice.h"
#include "portable-core/frames/metal/MetalGPUName.h"

namespace {

// Shared by all entries and atomic, so concurrent constructions get different numbers; the first
// is 1.
std::atomic<int> sUnknownGPUCount{0};

}  // namespace

CMetalDeviceEntry::CMetalDeviceEntry(const std::shared_ptr<MTLDevice>& metalDevice)
    : device(metalDevice), manufacturer(kGPUManufacturerApple)
{
    if (metalDevice) {
        char buffer[1024];
        // If the name cannot be converted, registryID stays 0 and the maker stays the Apple
        // default. An empty but readable name still sets both, then gets the fallback name below.
        if (NSStringGetCString(NSStringFromUTF8(metalDevice->name()), buffer, 1023, NSASCIIStringEncoding)) {
            name = CLogText(buffer);
            manufacturer = GetGPUManufacturerFromName(buffer, kGPUManufacturerApple);
            registryID = metalDevice->respondsToRegistryID()
                             ? metalDevice->registryID()
                             : HashGPUName(buffer, static_cast<int>(std::strlen(buffer)));
        }
    }
    if (name.GetLength() == 0) {
        name = CLogText();
        name.AppendFormat(64, "Unknown GPU %d", ++sUnknownGPUCount);
    }
}
