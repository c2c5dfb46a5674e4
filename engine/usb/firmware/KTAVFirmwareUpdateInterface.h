#pragma once

#include "engine/core/KTAVResult.h"
#include "engine/usb/firmware/KTAVFirmwareVersion.h"

#include <cstdint>
#include <memory>
#include <string>

// What a device offers to update its firmware parts. Only reading a file
// into UpdatePart is done here.
class KTAVFirmwareUpdateInterface {
public:
    virtual ~KTAVFirmwareUpdateInterface() = default;

    virtual bool HasPart(int part) = 0;
    virtual bool CanUpdatePart(int part) = 0;
    virtual KTAVFirmwareVersion GetPartVersion(int part) = 0;
    virtual KTAVResult PrepareUpdate(int part) = 0;
    // ErrInvalidPath for a path that names no file; ErrUnknown when the file
    // cannot be read whole; else UpdatePart's result with the file's bytes.
    virtual KTAVResult UpdatePartFromFile(int part, std::string path);
    virtual KTAVResult UpdatePart(int part, const void* data, uint32_t size) = 0;
    virtual KTAVResult FinishUpdate(int part) = 0;
};

// The parts' versions: "<part 0> (MCU: <v> / FPGA: <v> / Kernel: <v>)" for
// the parts the device has; the list alone without part 0.
std::string KTAVDescribeFirmwareVersions(KTAVFirmwareUpdateInterface& device);
// Empty (after the assertion hook) for an empty holder.
std::string KTAVDescribeFirmwareVersions(const std::shared_ptr<KTAVFirmwareUpdateInterface>& device);
