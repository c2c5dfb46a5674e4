/*
 * Holds each faster CRC-32 routine to the result of Crc32Mpeg2Bytewise. Levels() gathers the
 * routines this processor can run as function pointers with one signature, so every test loops
 * over the same list, and Data() supplies the longer inputs. One test pins a fixed number, which
 * catches an error that the routines share.
 */
#include "portable-core/base/NoxCrcKernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "portable-core/base/NoxCrc.h"

// The fast CRC levels against the byte-at-a-time table loop: every length up
// to a few hundred bytes (each side of the 8-, 16- and 64-byte steps),
// unaligned starts, several start values.

namespace {

// The fixed seed gives the same bytes on each run. The top byte is taken because the low bits of
// such a generator repeat after short periods.
std::vector<uint8_t> Data(size_t size)
{
    std::vector<uint8_t> data(size);
    uint32_t seed = 7;
    for (uint8_t& byte : data) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    return data;
}

struct Level {
    const char* name;
    uint32_t (*crc)(const uint8_t*, size_t, uint32_t);
};

std::vector<Level> Levels()
{
    std::vector<Level> levels = {{"slicing-by-8", &Crc32Mpeg2Slicing8}};
    // Without folding support the list holds one entry, and the tests pass without having run the
    // folding routine.
    if (Crc32Mpeg2CanFold())
        levels.push_back({"folding", &Crc32Mpeg2Folding});
    return levels;
}

TEST(Crc32Mpeg2Levels, MatchTheTableLoopOnEveryLengthAndStart)
{
    // The 64 spare bytes cover the shifted starts: the furthest read ends at 15 + 4096 = 4111,
    // below 4160.
    const std::vector<uint8_t> data = Data(4096 + 64);
    std::vector<size_t> lengths;
    for (size_t length = 0; length <= 300; ++length)
        lengths.push_back(length);
    for (size_t length : {511, 512, 513, 1000, 4095, 4096})
        lengths.push_back(length);
    for (const Level& level : Levels()) {
        for (size_t length : lengths) {
            for (size_t offset : {0, 1, 3, 8, 15}) {
                for (uint32_t start : {0xFFFFFFFFu, 0u, 0x12345678u}) {
                    const uint8_t* p = data.data() + offset;
                    ASSERT_EQ(level.crc(p, length, start), Crc32Mpeg2Bytewise(p, length, start))
                        << level.name << ", " << length << " bytes at offset " << offset << ", start " << start;
                }
            }
        }
    }
}

TEST(Crc32Mpeg2Levels, OneMebibyteInPiecesAndWhole)
{
    const std::vector<uint8_t> data = Data((1 << 20) + 13);
    const uint32_t whole = Crc32Mpeg2Bytewise(data.data(), data.size(), 0xFFFFFFFFu);
    for (const Level& level : Levels()) {
        EXPECT_EQ(level.crc(data.data(), data.size(), 0xFFFFFFFFu), whole) << level.name;
        // The split is odd, so the second piece starts unaligned. Passing the first result on as
        // the start value works only if a level returns the plain running value, with no final
        // inversion.
        const uint32_t first = level.crc(data.data(), 100003, 0xFFFFFFFFu);
        EXPECT_EQ(level.crc(data.data() + 100003, data.size() - 100003, first), whole) << level.name;
    }
    EXPECT_EQ(Crc32Mpeg2(data.data(), static_cast<int>(data.size()), 0xFFFFFFFFu), whole);
}

TEST(Crc32Mpeg2Levels, CheckValueAtEveryLevel)
{
    const char* digits = "123456789";
    const auto* bytes = reinterpret_cast<const uint8_t*>(digits);
    EXPECT_EQ(Crc32Mpeg2Bytewise(bytes, 9, 0xFFFFFFFFu), 0x0376E6E7u);
    for (const Level& level : Levels())
        EXPECT_EQ(level.crc(bytes, 9, 0xFFFFFFFFu), 0x0376E6E7u) << level.name;
}

} // namespace
