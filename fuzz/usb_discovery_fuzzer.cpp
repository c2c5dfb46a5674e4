// Damaged USB string descriptors and capabilities files: the first input byte
// picks the reader, the rest is what a device or file would hand it.

#include "engine/devices/IOKitUSBHelpers.h"
#include "engine/devices/KTAVDeviceCapabilitiesDatabase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // An exact-size copy, so any read past the input is caught.
    std::vector<uint8_t> body(data + 1, data + size);
    if ((data[0] & 1) == 0) {
        std::string text = "unchanged";
        const IOReturn result = IOKit::DecodeUSBStringDescriptor(body.data(), body.size(), text);
        if (result != kIOReturnSuccess && result != kIOReturnError)
            __builtin_trap();
        if (result == kIOReturnError && text != "unchanged")
            __builtin_trap();
    } else {
        KTAVDeviceCapabilitiesDatabase& database = KTAVDeviceCapabilitiesDatabase::GetInstance();
        database.Clear();
        const KTAVResult result = database.LoadText(std::string(body.begin(), body.end()));
        if (result.GetCode() != KTAVResult::Ok && result.GetCode() != KTAVResult::ErrUnknown)
            __builtin_trap();
        if (!result.Succeeded() && database.HasEntries())
            __builtin_trap();
        // Every entry answers its own identity.
        for (const auto& entry : database.GetEntries()) {
            auto out = std::make_shared<KTAVDeviceCapabilitiesVideoCapture>();
            if (database.FindVideoCaptureCapabilities(entry.mIdentity, out).GetCode() != KTAVResult::Ok)
                __builtin_trap();
            (void)out->mFirmware[1].mVersion.ToString();
        }
    }
    return 0;
}
