#pragma once

#include <cstdint>

struct KX200_ChipContext;

// The signal polling of generation 1-3 boards: one pass per signal query,
// the stability countdown before the device's own register script takes
// over, and the detection of the serial-bus and SD decoder inputs.

// One polling pass; nothing while the host-access mark is set.
void KX200_PollChip(KX200_ChipContext& context);
// 1 while the device runs the register script and has reported nothing.
int32_t KX200_UpdateSignalStability(KX200_ChipContext& context, uint16_t value);
void KX200_PollSignal(KX200_ChipContext& context);
void KX200_PollSDDecoder(KX200_ChipContext& context);
void KX200_PollSerialDecoder(KX200_ChipContext& context);
