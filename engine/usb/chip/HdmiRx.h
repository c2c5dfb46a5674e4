#pragma once

#include <cstdint>

struct KX200_ChipContext;

// The receiver and digitiser of input types 0-3 (0, 1 digital; 2 component;
// 3 PC). Every access is banked at 0x9C; none of these checks its writes.

// Output path flags.
inline constexpr uint8_t kHdmiRxPathBridgeBit0 = 0x01;
inline constexpr uint8_t kHdmiRxPathOutputBit1 = 0x02;
inline constexpr uint8_t kHdmiRxPathBridgeBit1 = 0x10;
inline constexpr uint8_t kHdmiRxPathOutputBit1Alt = 0x20;

// Brings the chip up for the context's input type; clears the detected
// format. Returns 1.
int32_t HdmiRx_Init(KX200_ChipContext& context);
int32_t HdmiRx_SetOutputPath(KX200_ChipContext& context, uint8_t flags);
int32_t HdmiRx_SetupDigitalOutput(KX200_ChipContext& context);
int32_t HdmiRx_SetupAnalogFrontEnd(KX200_ChipContext& context);

// Programs the colour conversion for the input (RGB to YCbCr, range
// compression or expansion by the colour-range word), then the picture.
bool HdmiRx_SetColorConversion(KX200_ChipContext& context);
// Brightness, contrast, saturation and hue (128 neutral) and the sharpness
// level (0-7) over the base conversion block.
bool HdmiRx_SetPictureAdjust(KX200_ChipContext& context, uint8_t brightness, uint8_t contrast, uint8_t saturation,
                             uint8_t hue, uint8_t sharpnessLevel);

// The identity vendor 0x05CA product 0x0901.
bool KX200_IsAltIdentity(const KX200_ChipContext& context);

// The receiver's answer when no audio rate is recognised.
inline constexpr int32_t kHdmiRxNoAudioRate = 0xFFFF;

// The input's audio sample rate in units of 100 Hz (320, 441, 480, 882, 960,
// 1764, 1920), from the 16-bit count of receiver registers 2:18 (high) and
// 2:17 (low); kHdmiRxNoAudioRate when the count matches no rate.
int32_t HdmiRx_GetAudioSampleRate(KX200_ChipContext& context);
// The same rule over a count already read.
int32_t HdmiRx_AudioRateFromCount(uint32_t count);
