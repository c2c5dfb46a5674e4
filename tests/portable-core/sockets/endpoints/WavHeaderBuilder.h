/*
 * Lays out an integer PCM header at fixed offsets and appends the samples after it. Build fills in
 * the tags, then the numbers through the little-endian helpers. Its size fields come from
 * Format::dataBytes, not from data.size(), so a header can announce more or less data than
 * follows.
 */
#pragma once

// Builds canonical 44-byte WAV headers for the reader's tests and seeds.

#include <cstdint>
#include <vector>

namespace wav_header {

struct Format {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    uint32_t dataBytes;
};

inline void PutLe16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The header for the format, followed by the data.
inline std::vector<uint8_t> Build(const Format& f, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> b(44);
    const char* tags[] = {"RIFF", "WAVE", "fmt ", "data"};
    const size_t at[] = {0, 8, 12, 36};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            b[at[i] + k] = static_cast<uint8_t>(tags[i][k]);
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 header bytes, plus the
    // data.
    PutLe32(b, 4, f.dataBytes + 36);
    PutLe32(b, 16, 16);
    PutLe16(b, 20, 1);
    PutLe16(b, 22, f.channels);
    PutLe32(b, 24, f.rate);
    PutLe32(b, 28, f.rate * f.channels * f.bits / 8);
    // Bytes per frame: 2 channels of 16 bits give 32 / 8 = 4.
    PutLe16(b, 32, static_cast<uint16_t>(f.channels * f.bits / 8));
    PutLe16(b, 34, f.bits);
    PutLe32(b, 40, f.dataBytes);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

}  // namespace wav_header
