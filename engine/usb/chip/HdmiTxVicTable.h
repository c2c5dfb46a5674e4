#pragma once

#include <cstdint>

// One row of the transmitter's video code table.
struct HdmiTxVicRow {
    uint8_t formatID;
    uint8_t vic;
    uint32_t pixelClockHz;
    // Bit 0 16:9, bits 1-2 pixel repetition code, bit 3 high-definition
    // colorimetry, bit 4 standard-definition colorimetry, bit 5 interlaced.
    uint8_t flags;
};

// 38 rows; the last (VIC 255) stands for no video.
inline constexpr int kHdmiTxVicRowCount = 38;
extern const HdmiTxVicRow kHdmiTxVicTable[kHdmiTxVicRowCount];
