#pragma once

#include <cstdint>
#include <cstddef>

// The levels of Crc32Mpeg2, each with its contract (start value in, register
// out; any length, including 0). The byte-at-a-time table loop is the
// reference; slicing-by-8 serves every processor; the carry-less multiply
// folding needs PCLMULQDQ and SSSE3. Crc32Mpeg2 picks one.

uint32_t Crc32Mpeg2Bytewise(const uint8_t* data, size_t length, uint32_t crc);
uint32_t Crc32Mpeg2Slicing8(const uint8_t* data, size_t length, uint32_t crc);
uint32_t Crc32Mpeg2Folding(const uint8_t* data, size_t length, uint32_t crc);

// Whether this processor runs Crc32Mpeg2Folding.
bool Crc32Mpeg2CanFold();
