#pragma once

#include <cstdint>
#include <cstring>

// The read position of a kernel in a coded buffer. Bits are numbered from the
// most significant bit of each byte; a kernel reads data and bitOffset once at
// entry, advances a local copy and writes bitOffset back only when it succeeds.
// The caller keeps four readable bytes after the byte that holds the last bit
// a kernel may consume.
struct KernelBitCursor {
    const uint8_t* data;  // first byte of the coded buffer; kernels never change it
    int32_t bitOffset;    // next unread bit, counted from data; never negative
};

// The next bits of the stream, most significant first: the 32-bit big-endian
// word at byte bitOffset >> 3 shifted left by bitOffset & 7 (at least 25 valid
// bits). An n-bit field is the window's top n bits.
inline uint32_t KernelBitWindow32(const uint8_t* data, int32_t bitOffset)
{
    uint32_t word;
    std::memcpy(&word, data + (bitOffset >> 3), sizeof word);
    return __builtin_bswap32(word) << (bitOffset & 7);
}

// The same from the 16-bit big-endian word at that byte (at least 9 valid bits).
inline uint16_t KernelBitWindow16(const uint8_t* data, int32_t bitOffset)
{
    uint16_t word;
    std::memcpy(&word, data + (bitOffset >> 3), sizeof word);
    return static_cast<uint16_t>(__builtin_bswap16(word) << (bitOffset & 7));
}

inline uint32_t KernelBitWindow32(const KernelBitCursor& cursor)
{
    return KernelBitWindow32(cursor.data, cursor.bitOffset);
}

inline uint16_t KernelBitWindow16(const KernelBitCursor& cursor)
{
    return KernelBitWindow16(cursor.data, cursor.bitOffset);
}
