#pragma once

#include <cstdint>

// Emulation prevention of HEVC NAL units (ITU-T H.265 7.4.2): between a NAL
// unit as it travels and its RBSP.

// Copies the source without its emulation-prevention bytes. Returns the RBSP
// length, or -1 for null pointers, a negative length, a 0x03 after two zeros
// that is followed by a byte above 3, or two zeros followed by 0, 1 or 2.
// Fewer than 3 bytes are copied unchanged. The destination needs `length`
// bytes; it may be the source.
int32_t HEVCRemoveEmulationPrevention(uint8_t* destination, const uint8_t* source, int32_t length);

// Checks the bytes as HEVCRemoveEmulationPrevention does without copying them:
// the number of bytes it would drop, or -1.
int32_t HEVCCountEmulationPrevention(const uint8_t* source, int32_t length);

// Drops every 0x03 that follows two zero bytes, without any checks; returns
// the output length.
int32_t HEVCStripEmulationPrevention(const uint8_t* source, uint8_t* destination, int32_t length);

// Copies an RBSP, writing 0x03 before any byte 0 to 3 that would follow two
// written zero bytes; returns the output length. The destination must hold
// 2 x length bytes.
int32_t HEVCInsertEmulationPrevention(const uint8_t* source, uint8_t* destination, int32_t length);
