#pragma once

#include <cstdint>

struct KX200_ChipContext;

// Small services of the generation 1-3 chip code that nothing calls yet.

// Vendor 1482, product 2305 (as KX200_IsAltIdentity).
bool KX200_IsAltIdentityBoard(const KX200_ChipContext& context);
// Receiver bank 0 register 0x51 := 0x80.
void KX200_WriteReceiverDefault(KX200_ChipContext& context);
// Serial registers 0 := 0xFFFF and 36 := 3 (product 1328).
void KX200_ResetSerialDecoder(KX200_ChipContext& context);
// True unless the board is the alternate identity or product 1329.
bool KX200_HasSDDetection(const KX200_ChipContext& context);
bool KX200_IsSerialDecoderBoard(const KX200_ChipContext& context);
int32_t KX200_ReturnZeroA(KX200_ChipContext& context);
int32_t KX200_ReturnZeroB(KX200_ChipContext& context);
int32_t KX200_ReturnOne(KX200_ChipContext& context);
int32_t KX200_ReturnZeroC(KX200_ChipContext& context);
// record[0] is the current value; record[1 + 2 x index] the stored value
// and record[2 + 2 x index] its repeat count. A non-zero current value equal
// to the stored one counts a repeat (1) until three were counted (0); any
// other value is stored with count 0 (1).
int32_t KX200_CountRepeat(uint32_t* record, int32_t index);
