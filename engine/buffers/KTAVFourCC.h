#pragma once

#include <cstdint>

// A four-character pixel or codec code, the first character in the least
// significant byte ("NV12" is 0x3231564E); 0 means none.
using KTAVFourCC = uint32_t;

constexpr KTAVFourCC KTAVMakeFourCC(const char (&code)[5])
{
    return static_cast<KTAVFourCC>(static_cast<uint8_t>(code[0]))
        | static_cast<KTAVFourCC>(static_cast<uint8_t>(code[1])) << 8
        | static_cast<KTAVFourCC>(static_cast<uint8_t>(code[2])) << 16
        | static_cast<KTAVFourCC>(static_cast<uint8_t>(code[3])) << 24;
}
