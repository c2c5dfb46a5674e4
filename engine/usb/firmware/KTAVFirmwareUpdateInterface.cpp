/*
 * Loads a firmware image from disk for a device's UpdatePart and joins the versions of a device's
 * parts into one line of text. Both go through the abstract interface; PrepareUpdate and
 * FinishUpdate are not called here.
 */
#include "engine/usb/firmware/KTAVFirmwareUpdateInterface.h"

#include "engine/usb/firmware/KTAVFirmwareFileReader.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"

KTAVResult KTAVFirmwareUpdateInterface::UpdatePartFromFile(int part, std::string path)
{
    if (!NoxFile_Exists(path))
        return KTAVResult::ErrInvalidPath;
    std::vector<uint8_t> bytes;
    bool shortRead = false;
    if (!KTAVReadFirmwareFile(path, bytes, shortRead)) {
        // Only a short read reaches the assertion hook; other read failures just return the error.
        if (shortRead)
            KTAVAssertionFailed();
        return KTAVResult::ErrUnknown;
    }
    // The bytes live only until UpdatePart returns, so an implementation must not keep the
    // pointer.
    return UpdatePart(part, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::string KTAVDescribeFirmwareVersions(KTAVFirmwareUpdateInterface& device)
{
    std::string list;
    for (int part = 1; part <= 3; ++part) {
        if (!device.HasPart(part))
            continue;
        if (!list.empty())
            list += " / ";
        list += KTAVFirmwarePartName(part) + ": " + device.GetPartVersion(part).ToString();
    }
    // Part 0 leads and is not in the loop's list.
    if (device.HasPart(0))
        return device.GetPartVersion(0).ToString() + " (" + list + ")";
    return list;
}

std::string KTAVDescribeFirmwareVersions(const std::shared_ptr<KTAVFirmwareUpdateInterface>& device)
{
    if (!device) {
        KTAVAssertionFailed();
        return std::string();
    }
    return KTAVDescribeFirmwareVersions(*device);
}
