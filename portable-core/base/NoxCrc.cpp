#include "portable-core/base/NoxCrc.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> MakeCrc32Table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
        table[i] = value;
    }
    return table;
}

constexpr std::array<uint16_t, 256> MakeCrc16Table()
{
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x8000u) ? (value << 1) ^ 0x1021u : value << 1;
        table[i] = static_cast<uint16_t>(value);
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrc32Table = MakeCrc32Table();
constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table();

} // namespace

uint32_t Crc32Mpeg2(const uint8_t* data, int length, uint32_t crc)
{
    for (int i = 0; i < length; ++i)
        crc = (crc << 8) ^ kCrc32Table[((crc >> 24) ^ data[i]) & 0xFFu];
    return crc;
}

uint16_t Crc16Ccitt(const uint8_t* data, int length, int crc)
{
    uint32_t value = static_cast<uint32_t>(crc) & 0xFFFFu;
    for (int i = 0; i < length; ++i)
        value = ((value << 8) ^ kCrc16Table[((value >> 8) ^ data[i]) & 0xFFu]) & 0xFFFFu;
    return static_cast<uint16_t>(value);
}
