#pragma once

#include <cstdint>

struct KX200_ChipContext;

// Video mode detection of input types 0-3 on each signal poll: measures
// the sync, decides the format, sets the digitiser up for it and reports it
// to the context. Returns 1; 0 when a matched row lies outside its table.
int32_t HdmiRx_DetectVideoMode(KX200_ChipContext& context);

// The vertical sync width in lines of an analog input with the given total
// lines and frame rate (Hz), from the line count with and without the sync.
int32_t HdmiRx_MeasureVSyncWidth(KX200_ChipContext& context, int32_t lines, int32_t rate);

inline constexpr uint16_t kHdmiRxNoRow = 0xFFFF;

// The timing row of an analog input (PC table for type 3, TV table
// otherwise) by its lines, rate (Hz) and polarity bits, under the sync type
// and interlace bit recorded in the receiver state; records the match mode
// and the row's sync width. kHdmiRxNoRow when none.
uint16_t HdmiRx_FindTimingEntry(KX200_ChipContext& context, int32_t inputType, int32_t lines, int32_t rate,
                                int32_t polarity);

// The sampling phase of an analog input: writes the context's phase (0).
int32_t HdmiRx_AutoPhase(KX200_ChipContext& context);
