#pragma once

#include <cstdint>

struct KX200_ChipContext;

// One transaction through the system controller's window 0x66 to target
// (8-bit address): write then read, write only (0x88, 0x98 and 0x9C get raw
// writes), or read only. At most 68 bytes written and 64 read; remaining
// receives the write bytes not sent (0 on success).
bool Controller_Transfer(KX200_ChipContext& context, uint8_t target, uint32_t writeLength, const uint8_t* writeData,
                         uint32_t readLength, uint8_t* readBuffer, uint32_t* remaining = nullptr);

// Brings the system controller up: pin 57 as input, pin 52 high, wait for
// pin 57, then up to 200 presence queries (busy answers wait 100 ms). The
// present answer sets the window flag and stores the version (its three
// answer bytes as major << 16 | minor << 8 | patch); any other answer leaves
// the flag clear. Returns 0.
int32_t Controller_Start(KX200_ChipContext& context);
// Pin 57 as input, pin 52 low; the GPIO transfer's success.
bool Controller_Stop(KX200_ChipContext& context);
// Sends the status command; the answer is not used.
void Controller_QueryStatus(KX200_ChipContext& context);
