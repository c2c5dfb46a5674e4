#pragma once

#include <cstdint>

struct KX200_BoardIdentity;
struct KX200_ChipContext;

// Boards with the on-board system controller: products 79, 94, 116, 1329,
// 1330 and 1333, by the product id's low 12 bits.
bool KX200_HasSystemController(const KX200_BoardIdentity& identity);
// Boards whose audio codec is programmed directly: 1329, 1330 (low 12 bits).
bool KX200_IsCodecBoard(const KX200_BoardIdentity& identity);

// The common set-up of the capture chip's system registers: parser audio
// discard, reset pulse and decoder defaults on boards that are not listed,
// the system controller's start where there is one, then registers 0x3B,
// 0x20, 0x00 and 0x10.
void KX200_SetupSystemRegisters(KX200_ChipContext& context);
