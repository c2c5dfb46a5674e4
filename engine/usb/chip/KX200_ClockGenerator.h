#pragma once

#include <cstdint>

struct HdmiTxState;

// The clock generator of the pass-through path (address 0xD4, 16-bit
// register numbers, reached through the system controller's window). It
// counts as present only after a load whose every read-back matched.

inline constexpr uint32_t kClockGenImageSize = 208;
// The register image loaded at open, registers 0x0000-0x00CF.
extern const uint8_t kClockGenImage[kClockGenImageSize];
// The rate code stored once a video clock was set.
inline constexpr int32_t kClockGenVideoClockSet = 0xFFFE;

// Writes the image and checks each register; a mismatch marks the clock
// generator absent and stops.
void ClockGen_Load(HdmiTxState& tx);
// Measures the input's pixel clock from the receiver's audio clock values
// and programs the clock generator for it, or for the audio rate when no
// known clock matches. pixelClockKHz gets the matched clock or 0,
// audioRateHz the input's audio rate (0 with no audio).
void ClockGen_SetFromInput(HdmiTxState& tx, int32_t* pixelClockKHz, int32_t* audioRateHz);
// Programs a known pixel clock (kHz), or the audio rate code when the clock
// is 0 or not listed. Nothing happens unless the clock generator is present.
void ClockGen_Set(HdmiTxState& tx, int32_t pixelClockKHz, int32_t rateCode);
// The input's audio rate code (100 Hz units, 0xFFFF none).
int32_t ClockGen_GetInputAudioRate(HdmiTxState& tx);

// Single register access through the window.
bool ClockGen_WriteRegister(HdmiTxState& tx, uint16_t reg, uint8_t value);
uint8_t ClockGen_ReadRegister(HdmiTxState& tx, uint16_t reg);
// While the clock generator is present and no video clock was set, follows
// a change of the input audio rate that holds for 10 ms.
void ClockGen_WatchAudioRate(HdmiTxState& tx);
