/*
 * Computes the two CRCs from tables built at compile time. Crc32Mpeg2 picks a kernel on first use,
 * folding where the processor allows it and slicing by eight otherwise. The register goes in and
 * comes out unchanged in form, so one kernel can finish what another began and data can be fed in
 * pieces.
 */
#include "portable-core/base/NoxCrc.h"

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/NoxCrcKernels.h"

#include <array>

namespace {

// kCrc32Tables[0] is the byte table of the polynomial; table k gives the
// register's contribution from a byte that k more bytes follow.
using Crc32Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Crc32Tables MakeCrc32Tables()
{
    Crc32Tables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i << 24;
        // The top bit decides the reduction: entry 1 shifts up to 0x80000000 in seven steps and
        // becomes 0x04C11DB7 in the eighth.
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
        tables[0][i] = value;
    }
    // Each table advances the one before it by a zero byte.
    for (size_t k = 1; k < tables.size(); ++k) {
        for (uint32_t i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] << 8) ^ tables[0][tables[k - 1][i] >> 24];
    }
    return tables;
}

constexpr std::array<uint16_t, 256> MakeCrc16Table()
{
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x8000u) ? (value << 1) ^ 0x1021u : value << 1;
        // The loop leaves bits above bit 15 in place; the cast drops them.
        table[i] = static_cast<uint16_t>(value);
    }
    return table;
}

constexpr Crc32Tables kCrc32Tables = MakeCrc32Tables();
constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table();

uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

using Crc32Kernel = uint32_t (*)(const uint8_t*, size_t, uint32_t);

Crc32Kernel ChooseCrc32Kernel()
{
    return Crc32Mpeg2CanFold() ? &Crc32Mpeg2Folding : &Crc32Mpeg2Slicing8;
}

} // namespace

uint32_t Crc32Mpeg2Bytewise(const uint8_t* data, size_t length, uint32_t crc)
{
    for (size_t i = 0; i < length; ++i)
        crc = (crc << 8) ^ kCrc32Tables[0][((crc >> 24) ^ data[i]) & 0xFFu];
    return crc;
}

uint32_t Crc32Mpeg2Slicing8(const uint8_t* data, size_t length, uint32_t crc)
{
    const auto& t = kCrc32Tables;
    for (; length >= 8; data += 8, length -= 8) {
        // The register lines up with the first four bytes, which seven to four more bytes follow,
        // hence tables 7 to 4.
        const uint32_t a = BigEndian32(data) ^ crc;
        const uint32_t b = BigEndian32(data + 4);
        crc = t[7][a >> 24] ^ t[6][(a >> 16) & 0xFF] ^ t[5][(a >> 8) & 0xFF] ^ t[4][a & 0xFF] ^
              t[3][b >> 24] ^ t[2][(b >> 16) & 0xFF] ^ t[1][(b >> 8) & 0xFF] ^ t[0][b & 0xFF];
    }
    return Crc32Mpeg2Bytewise(data, length, crc);
}

bool Crc32Mpeg2CanFold()
{
    if ((NoxGetCpuFeatureFlags() & NoxCpuSSSE3) == 0)
        return false;
    // The feature word has no bit for PCLMULQDQ: CPUID leaf 1, ECX bit 1.
    uint32_t registers[4] = {};
    // Leaf 1 is asked for only when leaf 0 reports that it exists.
    if (NoxCpuId(0, 0, registers) < 1)
        return false;
    NoxCpuId(1, 0, registers);
    return (registers[2] & 2u) != 0;
}

uint32_t Crc32Mpeg2(const uint8_t* data, int length, uint32_t crc)
{
    if (length <= 0)
        return crc;
    // Chosen once, on the first call with a positive length; a feature override made after that no
    // longer changes the kernel.
    static const Crc32Kernel kernel = ChooseCrc32Kernel();
    return kernel(data, static_cast<size_t>(length), crc);
}

uint16_t Crc16Ccitt(const uint8_t* data, int length, int crc)
{
    // Just the low 16 bits of the start value count, so -1 starts as 0xFFFF.
    uint32_t value = static_cast<uint32_t>(crc) & 0xFFFFu;
    for (int i = 0; i < length; ++i)
        value = ((value << 8) ^ kCrc16Table[((value >> 8) ^ data[i]) & 0xFFu]) & 0xFFFFu;
    return static_cast<uint16_t>(value);
}
