#pragma once

#include <cstdint>

// CRC-32 with polynomial 0x04C11DB7, most significant bit first, no
// reflection and no final inversion. The caller passes the start value and
// gets the register back: with 0xFFFFFFFF this is CRC-32/MPEG-2, the check
// of transport-stream tables (stored big-endian after the section). A length
// of 0 or less returns the start value.
uint32_t Crc32Mpeg2(const uint8_t* data, int length, uint32_t crc);

// CRC-16 with polynomial 0x1021, most significant bit first; start 0 gives
// CRC-16/XMODEM, start 0xFFFF CRC-16/CCITT-FALSE.
uint16_t Crc16Ccitt(const uint8_t* data, int length, int crc);
