#pragma once

#include <cstdint>

struct KX200_ChipContext;

// One transaction through the system controller's window 0x66 to target
// (8-bit address): write then read, write only (0x88, 0x98 and 0x9C get raw
// writes), or read only. At most 68 bytes written and 64 read; remaining
// receives the write bytes not sent (0 on success).
bool Controller_Transfer(KX200_ChipContext& context, uint8_t target, uint32_t writeLength, const uint8_t* writeData,
                         uint32_t readLength, uint8_t* readBuffer, uint32_t* remaining = nullptr);
