// Reads arbitrary bytes as a USB capture device's path (as the settings
// file gives it) and as the extension blocks of a default EDID. Byte 0 bit 0
// selects the EDID reader; otherwise the rest is the path, which is also
// joined as a default EDID file name (a name from the program's own
// capabilities file, joined as it stands). A path that parses must name its
// numbers within range, and a video data block never comes from outside
// its 128-byte block.

#include "engine/usb/KTAVSorrelRTUSBDevice.h"
#include "engine/usb/KTAVUSBDevicePath.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    if ((mode & 1) == 0) {
        const std::string text(reinterpret_cast<const char*>(data), size);
        const KTAVUSBDevicePath path = KTAVUSBDevicePath::Parse(text);
        if (!path.mValid && (path.mVendorID != 0 || path.mProductID != 0 || path.mLocationID != 0))
            std::abort();
        (void)KTAVSorrelRTUSBDevice::DefaultEDIDPath("/folder", text);
        return 0;
    }
    // Each 128-byte piece is an extension block, copied to exactly 128
    // bytes so the sanitizer sees any read past it.
    for (size_t offset = 0; offset < size; offset += KTAVSorrelRTUSBDevice::kEDIDBlockBytes) {
        const size_t length = std::min(size - offset, KTAVSorrelRTUSBDevice::kEDIDBlockBytes);
        std::vector<uint8_t> block(KTAVSorrelRTUSBDevice::kEDIDBlockBytes, 0);
        std::memcpy(block.data(), data + offset, length);
        std::vector<uint8_t> heapBlock(block);
        uint8_t output[32];
        size_t found = 0;
        const bool has = KTAVSorrelRTUSBDevice::FindVideoDataBlock(heapBlock.data(), output, &found);
        if (found > 31 || (has && found == 0))
            std::abort();
    }
    return 0;
}
