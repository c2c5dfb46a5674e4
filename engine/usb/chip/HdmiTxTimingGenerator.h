#pragma once

#include <cstdint>

// A row of the transmitter's timing generator, keyed by the VIC in byte 0:
// bytes 1-14 the generator's register values, 16-19 the pixel clock in Hz
// (little-endian), 20-21 total pixels, 22-23 total lines (little-endian),
// 24 the refresh rate, 25 interlaced.
struct HdmiTxTimingGeneratorRow {
    uint8_t bytes[32];
};

// The rows of the SD decoder's 480i (VIC 6) and 576i (VIC 21) outputs.
inline constexpr int kHdmiTxTimingGeneratorRowCount = 2;
extern const HdmiTxTimingGeneratorRow kHdmiTxTimingGeneratorRows[kHdmiTxTimingGeneratorRowCount];

// The row of a VIC, or nullptr.
const HdmiTxTimingGeneratorRow* HdmiTx_FindTimingGeneratorRow(uint8_t vic);
