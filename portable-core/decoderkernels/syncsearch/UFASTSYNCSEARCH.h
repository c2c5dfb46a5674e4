#pragma once

#include <cstdint>

// Scanners for short byte patterns in coded byte streams, 32 bytes at a time.
//
// Every scanner takes the buffer's first byte (16-byte aligned), the number of
// 32-byte blocks n and a pattern, and returns the first byte of the first match
// that starts at one of the positions 0 to 32n - 1, or null when none does or n
// is 0 or less. It reads the n blocks and the 16 bytes after them, so the
// caller keeps 32n + 16 readable bytes; a match starting in the last bytes of
// the last block is completed from those 16. Only the pattern scanners read
// the pattern argument. Pure functions: any number of threads may call them.

// 00 00 01.
const uint8_t* SyncSearchStartCode(const uint8_t* buffer, int32_t blocks, uint32_t pattern);
// 00 00 01 or 00 00 03.
const uint8_t* SyncSearchStartCodeOrEscape(const uint8_t* buffer, int32_t blocks, uint32_t pattern);
// 00 00 followed by 00, 01, 02 or 03.
const uint8_t* SyncSearchEscapable(const uint8_t* buffer, int32_t blocks, uint32_t pattern);
// The bytes (pattern >> 16) & 0xFF, (pattern >> 8) & 0xFF, pattern & 0xFF; the
// pattern's top 8 bits must be 0.
const uint8_t* SyncSearchPattern3(const uint8_t* buffer, int32_t blocks, uint32_t pattern);
// The bytes pattern >> 24, (pattern >> 16) & 0xFF, (pattern >> 8) & 0xFF, pattern & 0xFF.
const uint8_t* SyncSearchPattern4(const uint8_t* buffer, int32_t blocks, uint32_t pattern);

// Stores the 32-bit value -123, zero-extended to 64 bits, into *slot and
// returns it.
uint64_t SyncSearchUnitCode(uint64_t* slot);
