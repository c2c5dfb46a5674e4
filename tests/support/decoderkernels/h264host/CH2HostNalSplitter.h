#pragma once

#include "tests/support/decoderkernels/h264host/H2HostNalUnit.h"

#include <cstdint>
#include <span>
#include <vector>

// Splits an Annex B byte stream into NAL units with the start-code scanner
// (00 00 01 ends a unit, 00 00 03 inside one is an emulation-prevention byte)
// and removes the escapes. Zero bytes before a start code (zero_byte,
// trailing_zero_8bits) belong to no unit; bytes before the first start code
// are skipped. The scanner reads a padded, aligned copy, never the input.
class CH2HostNalSplitter {
public:
    static std::vector<H2HostNalUnit> Split(std::span<const uint8_t> annexB);
    // Emulation-prevention bytes removed from one NAL unit's bytes.
    static std::vector<uint8_t> RemoveEscapes(std::span<const uint8_t> nal, size_t* removed = nullptr);
};
