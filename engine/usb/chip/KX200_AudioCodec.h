#pragma once

#include <cstdint>

struct KX200_ChipContext;

// The audio codec of the codec boards (address 0x94): it routes the HDMI
// audio or the analog line input and sets their level. On other boards
// these return at once.

// Stores the selection (0-4; 1 HDMI, 2 line input) and applies it.
int32_t AudioCodec_SetInput(KX200_ChipContext& context, uint8_t selection);
// Routes the audio for the stored selection and the input's mode; 1 when the
// input is in HDMI mode, else 0 (0 at once on other boards).
int32_t AudioCodec_Apply(KX200_ChipContext& context);
// Sets the level of the routed input from a gain value (clamped to 20-147).
void AudioCodec_SetVolume(KX200_ChipContext& context, int32_t gain);

// Sends a system controller command with two argument bytes behind the
// command prefix.
bool Controller_SendCommand(KX200_ChipContext& context, uint8_t command, uint8_t argument1, uint8_t argument2);
// The same with the command carried as its value minus 0x70 (nothing calls it).
bool Controller_SendOffsetCommand(KX200_ChipContext& context, int32_t command, uint8_t argument1, uint8_t argument2);
