#pragma once

#include "engine/usb/firmware/KTAVFirmwareVersion.h"

#include <cstdint>
#include <string>

// One firmware file as a device's firmware list names it.
struct KTAVFirmwareFile {
    int32_t mPart = 0;
    std::string mFileName;
    KTAVFirmwareVersion mVersion;
    int64_t mDurationSeconds = 0;
};

// "Version <text> (<part>), File name<file>, Duration <n>s".
std::string KTAVDescribeFirmwareFile(const KTAVFirmwareFile& entry);
// "FW_" + the model (blanks as "_", then made a valid file name) + "_" +
// the part name + ".bin".
std::string KTAVFirmwareFileName(const std::string& model, int part);
// Checks the version text and file-name rule on two known cases.
bool KTAVFirmwareSelfTest();
