// The cursor's read rule: big-endian windows at byte bitOffset >> 3, shifted
// by bitOffset & 7, checked on known bytes, on a single set bit and on fields
// written by the test bit writer.
#include "portable-core/decoderkernels/common/KernelBitCursor.h"

#include "tests/support/decoderkernels/CKernelBitWriter.h"
#include "tests/support/decoderkernels/CKernelGuardedBuffer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(KernelBitCursor, WindowsStartAtTheOffsetsBit)
{
    const uint8_t data[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    struct Case {
        int32_t bitOffset;
        uint32_t window32;
        uint16_t window16;
    };
    const Case cases[] = {
        {0, 0x12345678, 0x1234},
        {5, 0x468ACF00, 0x4680},   // bit 5 of byte 0
        {8, 0x3456789A, 0x3456},
        {12, 0x456789A0, 0x4560},  // bit 4 of byte 1
        {19, 0xB3C4D5E0, 0xB3C0},  // bit 3 of byte 2
        {31, 0x4D5E6F00, 0x4D00},  // bit 7 of byte 3
    };
    for (const Case& c : cases) {
        const KernelBitCursor cursor{data, c.bitOffset};
        EXPECT_EQ(KernelBitWindow32(cursor), c.window32) << c.bitOffset;
        EXPECT_EQ(KernelBitWindow16(cursor), c.window16) << c.bitOffset;
    }
}

TEST(KernelBitCursor, ASingleSetBitIsTheWindowsTopBitAtItsOffset)
{
    // Bit 37 counted from the most significant bit of byte 0: bit 5 of byte 4.
    const uint8_t data[12] = {0, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0, 0};
    for (int32_t offset = 13; offset <= 37; ++offset)
        EXPECT_EQ(KernelBitWindow32(data, offset), 1u << (31 - (37 - offset))) << offset;
    for (int32_t offset = 29; offset <= 37; ++offset)
        EXPECT_EQ(KernelBitWindow16(data, offset), 1u << (15 - (37 - offset))) << offset;
    EXPECT_EQ(KernelBitWindow32(data, 38), 0u);
}

TEST(KernelBitCursor, WrittenFieldsReadBackEqual)
{
    std::mt19937 random(29102);
    struct Field {
        uint32_t value;
        int bits;
    };
    std::vector<Field> fields;
    CKernelBitWriter writer;
    for (int i = 0; i < 2000; ++i) {
        const int bits = 1 + int(random() % 25);
        const uint32_t value = uint32_t(random()) & ((1u << bits) - 1);
        fields.push_back({value, bits});
        writer.PutBits(value, bits);
    }
    // A 32-bit load at the byte of the last bit reads three bytes after it:
    // the buffer ends there, against a PROT_NONE page.
    std::vector<uint8_t> bytes = writer.Bytes();
    bytes.resize(bytes.size() + 3, 0);
    const CKernelGuardedBuffer buffer(bytes, CKernelGuardedBuffer::Flush::End, 1);
    ASSERT_EQ(buffer.Data() + buffer.Size(), buffer.TrailingGuard());

    KernelBitCursor cursor{buffer.Data(), 0};
    for (const Field& field : fields) {
        ASSERT_EQ(KernelBitWindow32(cursor) >> (32 - field.bits), field.value) << "at bit " << cursor.bitOffset;
        if (field.bits <= 9) {
            ASSERT_EQ(KernelBitWindow16(cursor) >> (16 - field.bits), field.value) << "at bit " << cursor.bitOffset;
        }
        cursor.bitOffset += field.bits;
    }
    EXPECT_EQ(size_t(cursor.bitOffset), writer.BitCount());
}

} // namespace
