#pragma once

#include <cstdint>

// The pass-through transmitter driver.

inline constexpr uint8_t kHdmiTxModeOtherFormat = 66;
inline constexpr uint8_t kHdmiTxModeNoVideo = 68;
inline constexpr uint8_t kHdmiTxModeDecoder480i = 69;
inline constexpr uint8_t kHdmiTxModeDecoder576i = 70;

struct HdmiTxState;

// Finds the transmitter by its id registers (variant 1 or 2; 0 none) and
// initialises it; the state goes back to 0 (unplugged).
void HdmiTx_Detect(HdmiTxState& tx);
// 1 when the output needs no more attention.
int32_t HdmiTx_IsOutputSettled(HdmiTxState& tx);

// The output mode for an input format (rate in whole Hz): a table mode, 66
// for any other format with a size and rate, 68 without one. The SD
// decoder inputs (types 5 and 6) give 69 and 70 for their two formats.
uint8_t HdmiTx_ModeFromFormat(int32_t inputType, int32_t width, int32_t height, int32_t rate);
