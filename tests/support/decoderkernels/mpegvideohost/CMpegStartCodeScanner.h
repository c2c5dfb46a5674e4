#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// One unit of an MPEG video elementary stream: a start code and the bytes up
// to the next one.
struct MpegStreamUnit {
    uint8_t code = 0;    // the byte after 00 00 01
    size_t offset = 0;   // of the start code's first byte
    size_t size = 0;     // start code included, up to the next start code or the end
};

// Splits a stream at its start codes with the start-code scanner, on an
// aligned copy with the readable tail the scanner needs. Bytes before the
// first start code belong to no unit.
class CMpegStartCodeScanner {
public:
    static std::vector<MpegStreamUnit> Units(std::span<const uint8_t> stream);
};
