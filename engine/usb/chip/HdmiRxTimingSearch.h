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
// 1 when the frame period shows a 1000/1001 rate (never for PC input).
int32_t HdmiRx_IsFractionalRate(KX200_ChipContext& context);
