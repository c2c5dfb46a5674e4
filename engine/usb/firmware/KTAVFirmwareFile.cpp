#include "engine/usb/firmware/KTAVFirmwareFile.h"

#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"

#include <algorithm>

std::string KTAVDescribeFirmwareFile(const KTAVFirmwareFile& entry)
{
    return "Version " + entry.mVersion.ToString() + " (" + KTAVFirmwarePartName(entry.mPart) + ")" + ", File name" +
           entry.mFileName + ", Duration " + std::to_string(entry.mDurationSeconds) + "s";
}

std::string KTAVFirmwareFileName(const std::string& model, int part)
{
    std::string name = model;
    std::replace(name.begin(), name.end(), ' ', '_');
    NoxFile_MakeValidFileName(name);
    return "FW_" + name + "_" + KTAVFirmwarePartName(part) + ".bin";
}

bool KTAVFirmwareSelfTest()
{
    const bool ok = KTAVFirmwareVersion(180432, 2).ToString() == "18.04.32" &&
                    KTAVFirmwareFileName("Osprey Pro", 1) == "FW_Osprey_Pro_MCU.bin";
    if (!ok)
        KTAVAssertionFailed();
    return ok;
}
