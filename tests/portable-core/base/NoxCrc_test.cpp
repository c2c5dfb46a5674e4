#include "portable-core/base/NoxCrc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

const uint8_t* Bytes(const char* text)
{
    return reinterpret_cast<const uint8_t*>(text);
}

// Bit by bit, straight from the polynomial: the reference the tables must match.
uint32_t BitwiseCrc32(const std::vector<uint8_t>& data, uint32_t crc)
{
    for (uint8_t byte : data) {
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

TEST(Crc, CheckValuesOverTheNineDigits)
{
    const char* digits = "123456789";
    EXPECT_EQ(Crc32Mpeg2(Bytes(digits), 9, 0xFFFFFFFFu), 0x0376E6E7u);
    EXPECT_EQ(Crc16Ccitt(Bytes(digits), 9, 0), 0x31C3);
    EXPECT_EQ(Crc16Ccitt(Bytes(digits), 9, 0xFFFF), 0x29B1);
}

TEST(Crc, EmptyOrNegativeLengthReturnsTheStartValue)
{
    EXPECT_EQ(Crc32Mpeg2(nullptr, 0, 0x12345678u), 0x12345678u);
    EXPECT_EQ(Crc32Mpeg2(Bytes("x"), -4, 0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(Crc16Ccitt(nullptr, 0, 0xFFFF), 0xFFFF);
    // Only the low 16 bits of the start value count.
    EXPECT_EQ(Crc16Ccitt(Bytes("123456789"), 9, 0x1FFFF), 0x29B1);
}

TEST(Crc, RunningValueMatchesOneCallAndTheBitwiseReference)
{
    std::vector<uint8_t> data(1000);
    uint32_t seed = 1;
    for (uint8_t& byte : data) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    const uint32_t whole = Crc32Mpeg2(data.data(), static_cast<int>(data.size()), 0xFFFFFFFFu);
    const uint32_t first = Crc32Mpeg2(data.data(), 333, 0xFFFFFFFFu);
    EXPECT_EQ(Crc32Mpeg2(data.data() + 333, 667, first), whole);
    EXPECT_EQ(BitwiseCrc32(data, 0xFFFFFFFFu), whole);
}

// A transport-stream table section: the CRC over the section, stored
// big-endian after it, makes the CRC over section and CRC come out 0.
TEST(Crc, TransportStreamSectionCheck)
{
    // Program association table: program 1 on PID 0x1000.
    std::vector<uint8_t> section = {0x00, 0xB0, 0x0D, 0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x01, 0xF0, 0x00};
    const uint32_t crc = Crc32Mpeg2(section.data(), static_cast<int>(section.size()), 0xFFFFFFFFu);
    EXPECT_EQ(crc, 0x2AB104B2u);
    for (int shift = 24; shift >= 0; shift -= 8)
        section.push_back(static_cast<uint8_t>(crc >> shift));
    EXPECT_EQ(Crc32Mpeg2(section.data(), static_cast<int>(section.size()), 0xFFFFFFFFu), 0u);
}

} // namespace
