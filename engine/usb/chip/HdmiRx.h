#pragma once

#include <cstdint>

struct KX200_ChipContext;

// The receiver's answer when no audio rate is recognised.
inline constexpr int32_t kHdmiRxNoAudioRate = 0xFFFF;

// The input's audio sample rate in units of 100 Hz (320, 441, 480, 882, 960,
// 1764, 1920), from the 16-bit count of receiver registers 2:18 (high) and
// 2:17 (low); kHdmiRxNoAudioRate when the count matches no rate.
int32_t HdmiRx_GetAudioSampleRate(KX200_ChipContext& context);
// The same rule over a count already read.
int32_t HdmiRx_AudioRateFromCount(uint32_t count);
