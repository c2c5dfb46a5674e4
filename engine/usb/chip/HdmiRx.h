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

// Helpers nothing calls yet.
uint8_t HdmiRx_ReadBanked(KX200_ChipContext& context, uint8_t bank, uint8_t reg);
bool HdmiRx_WriteBanked(KX200_ChipContext& context, uint8_t bank, uint8_t reg, uint8_t value);
// Copies 12 16-bit words with the two bytes of each swapped.
void HdmiRx_CopySwapped(const uint16_t* source, uint16_t* destination);
// Scales 9 coefficients by factor / 4096.
void HdmiRx_ScaleCoefficients(int16_t* coefficients, int32_t factor);
void HdmiRx_PulseReset0(KX200_ChipContext& context);
void HdmiRx_PulseReset2(KX200_ChipContext& context);
// Sets bit 4 of bridge:32 for 1, clears it otherwise.
void HdmiRx_SetBridgeAudioBit(KX200_ChipContext& context, int32_t on);
// Waits units of 100 ns (in 10 us steps above 1,000,000 units).
void HdmiRx_Delay100ns(int64_t units);
// The input colour space of 2:72: 2 for 4:4:4, 1 for 4:2:2, else 0.
int32_t HdmiRx_ReadInputColourSpace(KX200_ChipContext& context);
int32_t HdmiRx_Nothing(KX200_ChipContext& context);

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
