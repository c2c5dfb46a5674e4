#pragma once

#include <cstdint>

struct KX200_ChipContext;

// The device-side register script: 4-byte entries (register, kind << 6 |
// bank, value, address or high byte) that the device applies by itself
// while the host leaves the chip alone, and the host-access bracket around
// longer host operations.

inline constexpr uint32_t kKX200ScriptCapacity = 128;
inline constexpr uint8_t kKX200ScriptKindBanked = 2;
inline constexpr uint8_t kKX200ScriptKindDevice = 1;
inline constexpr uint8_t kKX200ScriptKindSerial = 3;

// Sends the list in the format the device accepted (0xC5 converted, or
// 0xC6 as built); false when it takes neither or the transfer fails.
bool KX200_SendRegisterScript(KX200_ChipContext& context, uint8_t kind, uint16_t value, const uint8_t* entries,
                              uint32_t byteCount);
// The list for the context's input type; returns its byte count (0 when
// none fits the capacity).
uint32_t KX200_BuildRegisterScript(KX200_ChipContext& context, uint8_t* entries, uint32_t capacity);
bool KX200_LoadRegisterScript(KX200_ChipContext& context, uint16_t value);

void KX200_BeginHostAccess(KX200_ChipContext& context);
void KX200_EndHostAccess(KX200_ChipContext& context);
// Result bits for the polling pass: 8 armed and pending, 4 the device
// reported a change, 9 script loaded and read armed, 16 load failed, 2 an
// unstable signal stopped the script, 0 nothing to do.
int32_t KX200_RefreshRegisterScript(KX200_ChipContext& context, uint16_t value, bool stable);
void KX200_StopDeviceScript(KX200_ChipContext& context);
// Sends an empty script with value 0 (nothing calls it).
bool KX200_ClearRegisterScript(KX200_ChipContext& context);
