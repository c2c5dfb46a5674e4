#pragma once

#include <cstdint>
#include <string>

// A firmware version value with the format its text takes. Value -1 means
// there is no version.
class KTAVFirmwareVersion {
public:
    KTAVFirmwareVersion() = default;
    KTAVFirmwareVersion(int64_t value, int32_t format) : mValue(value), mFormat(format) {}

    // "(invalid)" for -1; otherwise the text of the format (0 to 6), or an
    // empty text (after the assertion hook) for any other format.
    std::string ToString() const;

    bool IsValid() const { return mValue != -1; }

    int64_t mValue = -1;
    int32_t mFormat = 0;
};

// "Base", "MCU", "FPGA", "Kernel" for parts 0 to 3; "(unknown)" (after the
// assertion hook) otherwise.
std::string KTAVFirmwarePartName(int index);
