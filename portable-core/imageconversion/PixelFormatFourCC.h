#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CImageFormat.h"

// Four-character codes with the first character in the most significant byte
// ("NV12" is 0x4E563132).
constexpr uint32_t MakeImageFourCC(const char (&code)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

// A code whose bytes in memory spell the characters, as engine buffers and
// the GPU interfaces carry them ("NV12" is 0x3231564E).
constexpr uint32_t MakeMemoryOrderFourCC(const char (&code)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}

// The code of a format with its component order, or 0 when it has none.
uint32_t GetFourCCForPixelFormat(const CImageFormat& format);
// The format of a code (format 0 with normal order for an unknown one); with
// acceptReversed, a code that is not known is tried once more byte-reversed.
CImageFormat GetPixelFormatForFourCC(uint32_t fourCC, bool acceptReversed);
