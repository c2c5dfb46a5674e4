#pragma once

#include <cstdint>

struct KX200_BoardIdentity;
struct KX200_ChipContext;

// Bring-up, streaming starts and input set-up of generation 1-3 boards, over
// the register layer and the receiver, transmitter, codec and controller
// drivers. Plain functions over the chip context; the caller serialises.

// Analog video standards, as bit flags.
inline constexpr int32_t kKX200StandardNTSCM = 0x1;
inline constexpr int32_t kKX200StandardNTSCJapan = 0x2;
inline constexpr int32_t kKX200StandardNTSC443 = 0x4;
inline constexpr int32_t kKX200StandardPALB = 0x10;
inline constexpr int32_t kKX200StandardPALM = 0x200;
inline constexpr int32_t kKX200StandardPALN = 0x400;
inline constexpr int32_t kKX200StandardPAL60 = 0x800;
inline constexpr int32_t kKX200StandardSECAMB = 0x1000;
inline constexpr int32_t kKX200Family60Hz = 0x807;
inline constexpr int32_t kKX200Family50Hz = 0x1FF7F0;

// Vendor 4452 with 1333, or the maker's 79: the transmitter follows the input.
bool KX200_IsReferenceIdentity(const KX200_BoardIdentity& identity);
// The boards whose transmitter is opened: 79, 94, 116, 1330, 1333 (low 12
// bits of the product id).
bool KX200_HasTransmitter(const KX200_BoardIdentity& identity);

// 0, or -1 for an identity that is not accepted (nothing sent but the end of
// host access).
int32_t KX200_BringUp(KX200_ChipContext& context);
// restart 1 restarts a running stream; anything else counts one start.
int32_t KX200_StartStreaming(KX200_ChipContext& context, int32_t restart);
int32_t KX200_StopStreaming(KX200_ChipContext& context);
int32_t KX200_HoldController(KX200_ChipContext& context);
// video: the input type's chips (-1 skips); audio: the analog-audio flag (-1
// skips); nested: the caller holds the host-access bracket.
int32_t KX200_SetupInput(KX200_ChipContext& context, int32_t video, int32_t audio, int32_t nested);
void KX200_SetupSDDecoder(KX200_ChipContext& context);
void KX200_SetupSerialDecoder(KX200_ChipContext& context);
void KX200_SetupAudioCodec(KX200_ChipContext& context);
void KX200_ApplySDStandard(KX200_ChipContext& context, int32_t standard, int32_t nested);
void KX200_SetAnalogStandard(KX200_ChipContext& context, int32_t standard);
void KX200_ApplyPictureSettings(KX200_ChipContext& context);
void KX200_ApplyAudioGain(KX200_ChipContext& context);
void KX200_ApplyColorRange(KX200_ChipContext& context, uint32_t word);
// value 0..147 (clamped to 20..147, 123 is 0 dB); 0 mutes.
void KX200_SetCodecGain(KX200_ChipContext& context, int32_t value);
// Product 1328: true when the device answers request 0xC3 (capability bit 0).
bool KX200_ProbeSerialBus(KX200_ChipContext& context);
