#pragma once

#include "engine/usb/chip/HdmiRxTiming.h"

#include <cstdint>

struct KX200_ChipContext;

inline constexpr uint32_t kHdmiRxNoTimingMatch = 0xFFFFFFFF;
inline constexpr uint32_t kHdmiRxSeveralMatches = 0x80000000;

// How a row's sync is compared: 0 exact, 1 lines plus the row's sync width,
// 2 sync width measured, 3 special line count.
enum HdmiRxMatchMode : int32_t { kHdmiRxMatchExact = 0, kHdmiRxMatchLinesPlusSync, kHdmiRxMatchSyncMeasured,
                                 kHdmiRxMatchSpecialLines };

// Searches rowCount rows (and, when given, a spare row as index rowCount),
// first with the exact rate, then within 1 Hz and with polarity ignored.
// One match gives its index; several the last index with the count in bits
// 16-30 and bit 31 set; none kHdmiRxNoTimingMatch.
uint32_t HdmiRx_SearchTimingTable(const HdmiRxTiming* table, int rowCount, int32_t lines, int32_t rate,
                                  int32_t polarity, int32_t syncWidth, int32_t matchMode, int32_t interlace,
                                  const HdmiRxTiming* spare = nullptr);
// The counts behind an analog measurement.
struct HdmiRxAnalogMeasurement {
    int32_t linePeriod = 0;
    int32_t framePeriod = 0;
    int32_t pixelsPerLine = 0;
    int32_t totalLines = 0;
    int32_t lineFrequency = 0;  // 100 Hz units
    int32_t frameRate = 0;      // 0.1 Hz units
    int32_t framePeriodMs = 0;
};

// Analog measurement word: bit 63 valid, bits 52-53 sync type (0 none,
// 1 separate, 2 composite, 3 on green), bit 50 horizontal and bit 49
// vertical polarity, bit 48 interlaced, bits 32-47 frame rate, bits 16-31
// line frequency, bits 0-10 total lines. 0 without sync.
uint64_t HdmiRx_MeasureAnalogSync(KX200_ChipContext& context, HdmiRxAnalogMeasurement& measurement);
// The counts behind a digital measurement.
struct HdmiRxDigitalMeasurement {
    int32_t pixelsPerLine = 0;
    int32_t totalLines = 0;
    int32_t lineFrequency = 0;  // 100 Hz units
    int32_t frameRate = 0;      // 0.1 Hz units
    int32_t framePeriodMs = 0;
};

// Digital measurement word: bit 63 valid, bit 62 interlaced, bits 48-59
// frame rate, bits 32-44 active width, bits 16-31 pixels per line, bits
// 0-10 total lines. 0 when not locked or not stable.
uint64_t HdmiRx_MeasureDigitalSync(KX200_ChipContext& context, HdmiRxDigitalMeasurement& measurement);

inline int32_t HdmiRx_SyncType(uint64_t word)
{
    return static_cast<int32_t>((word >> 52) & 0x03);
}

// 1 when the frame period shows a 1000/1001 rate (never for PC input).
int32_t HdmiRx_IsFractionalRate(KX200_ChipContext& context);
