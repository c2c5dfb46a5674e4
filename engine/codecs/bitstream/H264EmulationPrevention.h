#pragma once

#include <cstdint>

// Emulation prevention of H.264 NAL units (ITU-T H.264 7.4.1).

// Copies an RBSP, inserting 0x03 after two zero bytes wherever the next byte
// is 0 to 3; returns the output length. The destination needs room for
// length + length / 2 + 1 bytes.
int32_t InsertEmulationPreventionBytes(const uint8_t* source, uint8_t* destination, int32_t length);

// Copies, dropping every 0x03 that follows two 0x00 bytes (the two-byte
// history includes the dropped byte); returns the output length, at most
// `length`. Source and destination may be the same buffer.
int32_t RemoveEmulationPreventionBytes(const uint8_t* source, uint8_t* destination, int32_t length);
