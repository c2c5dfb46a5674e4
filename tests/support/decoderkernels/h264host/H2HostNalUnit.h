#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A NAL unit of an Annex B stream with its emulation-prevention bytes
// removed: bytes[0] is the NAL header, the RBSP follows it.
struct H2HostNalUnit {
    std::vector<uint8_t> bytes;
    size_t streamOffset = 0;        // first byte after the start code
    size_t removedEscapes = 0;      // emulation_prevention_three_byte count

    int NalUnitType() const { return bytes.empty() ? 0 : bytes[0] & 31; }
};
