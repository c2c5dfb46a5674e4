/*
 * Checks a cursor, made of a byte and a bit position, that reads, writes and searches a byte range
 * most significant bit first. Many cases write through one buffer and read the same array back
 * through a second, so both sides must agree on each field's width. A read or write that does not
 * fit leaves the cursor in place, and HasOverrun tells of it afterwards. Searches differ: they can
 * move the cursor even when they find nothing, so a caller that wants to go on from the old place
 * has to set it again.
 */
#include "engine/codecs/bitstream/CBitBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A bit string such as "0100" packed most significant bit first.
Bytes Pack(const std::string& bits) {
    // Rounds up to whole bytes and adds four zero bytes, so a code is never the last thing in the
    // buffer: "0100" gives 0x40 and four zeros.
    Bytes out((bits.size() + 7) / 8 + 4, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1')
            out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return out;
}

TEST(CBitBufferTest, LimitIsTheLargerOfSizeAndCapacity) {
    const uint8_t data[4] = {0xAB, 0xCD, 0xEF, 0x12};
    CBitBuffer plain(data, 4, 0);
    EXPECT_EQ(plain.GetLimit(), 4);
    plain.SetBytePos(4);
    EXPECT_EQ(plain.ReadBits(8), 0u);
    EXPECT_EQ(plain.GetBytePos(), 4);

    // One byte of slack: a fixed-width read there works, an Exp-Golomb read does not.
    const uint8_t slack[5] = {0xAB, 0xCD, 0xEF, 0x12, 0x80};
    CBitBuffer bits(slack, 4, 5);
    bits.SetBytePos(4);
    EXPECT_EQ(bits.ReadBits(1), 1u);
    // Setting the byte position also returns the bit position to 0, which the one-bit read had
    // moved to 1.
    bits.SetBytePos(4);
    // The bit there is 1, itself the code for 0, so the value alone proves nothing; the unmoved
    // position below shows that the read was refused.
    EXPECT_EQ(bits.ReadUE(), 0u);
    EXPECT_EQ(bits.GetBytePos(), 4);
    EXPECT_EQ(bits.GetBitPos(), 0);
}

TEST(CBitBufferTest, ReadsThatDoNotFitGiveZeroAndStay) {
    const uint8_t data[2] = {0xFF, 0xFF};
    CBitBuffer bits(data, 2);
    bits.SetBytePos(2);
    EXPECT_EQ(bits.ReadBits(1), 0u);
    EXPECT_EQ(bits.GetBytePos(), 2);
    bits.SetBytePos(1);
    // Five bits are left from here, so the 8-bit read does not fit and must not hand out a shorter
    // value.
    bits.SkipBits(3);
    EXPECT_EQ(bits.ReadBits(8), 0u);
    EXPECT_EQ(bits.GetBytePos(), 1);
    EXPECT_EQ(bits.GetBitPos(), 3);
    EXPECT_TRUE(bits.HasOverrun());
    // More than 32 bits (64 for a peek) read nothing.
    bits.SetBytePos(0);
    EXPECT_EQ(bits.ReadBits(33), 0u);
    EXPECT_EQ(bits.PeekBits64(65), 0u);
    EXPECT_EQ(bits.GetBytePos(), 0);
}

TEST(CBitBufferTest, FieldsAtAnyBitOffset) {
    const uint8_t data[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    CBitBuffer bits(data, 6);
    bits.SkipBits(5);
    // 32 bits starting at bit 5 span five bytes.
    EXPECT_EQ(bits.ReadBits(32), 0x468ACF13u);
    // 5 + 32 = 37 bits, which is byte 4, bit 5.
    EXPECT_EQ(bits.GetBytePos(), 4);
    EXPECT_EQ(bits.GetBitPos(), 5);

    const uint8_t ones[1] = {0xF0};
    CBitBuffer signedBits(ones, 1);
    EXPECT_EQ(signedBits.ReadSignedBits(4), -1);
    EXPECT_EQ(signedBits.ReadSignedBits(1), 0);

    CBitBuffer wide(data, 6);
    wide.SkipBits(4);
    EXPECT_EQ(wide.PeekBits64(40), 0x23456789ABull);
    EXPECT_EQ(wide.GetBitPos(), 4);
    EXPECT_EQ(wide.ReadBE24(), 0x234567u);
    EXPECT_EQ(wide.GetBytePos(), 3);
    EXPECT_EQ(wide.GetBitPos(), 4);

    const uint8_t nine[9] = {0x80, 1, 2, 3, 4, 5, 6, 7, 0xFF};
    CBitBuffer peek(nine, 9);
    peek.SkipBits(1);
    // 64 bits from bit 1 touch all nine bytes: each byte appears doubled, and the final 1 bit
    // comes from the 0xFF.
    EXPECT_EQ(peek.PeekBits64(64), 0x00020406080A0C0Full);
}

TEST(CBitBufferTest, ExpGolombCodes) {
    struct Case {
        const char* bits;
        uint32_t value;
        int length;
    };
    // With n leading zeros the value is 2^n - 1 plus the n bits after the first 1: 00100 has n = 2
    // and gives 3 + 0 = 3 in 2n + 1 = 5 bits.
    const Case cases[] = {{"1", 0, 1}, {"010", 1, 3}, {"011", 2, 3}, {"00100", 3, 5}, {"0001000", 7, 7}};
    for (const Case& c : cases) {
        const Bytes data = Pack(c.bits);
        CBitBuffer read(data.data(), static_cast<int32_t>(data.size()));
        EXPECT_EQ(read.ReadUE(), c.value) << c.bits;
        EXPECT_EQ(read.GetBytePos() * 8 + read.GetBitPos(), c.length) << c.bits;
        CBitBuffer skip(data.data(), static_cast<int32_t>(data.size()));
        skip.SkipUE();
        EXPECT_EQ(skip.GetBytePos() * 8 + skip.GetBitPos(), c.length) << c.bits;
    }
    // se(v): k = 1, 2, 3, 4 map to 1, -1, 2, -2, and write back the same codes.
    const int32_t expected[] = {1, -1, 2, -2};
    for (uint32_t k = 1; k <= 4; ++k) {
        uint8_t buffer[4] = {};
        // Size 0 with capacity 4 still leaves room to write, because the larger of the two is the
        // limit.
        CBitBuffer write(buffer, 0, 4);
        write.WriteUE(k);
        CBitBuffer read(buffer, 4);
        EXPECT_EQ(read.ReadSE(), expected[k - 1]);
        uint8_t again[4] = {};
        CBitBuffer writeSE(again, 0, 4);
        writeSE.WriteSE(expected[k - 1]);
        EXPECT_EQ(Bytes(buffer, buffer + 4), Bytes(again, again + 4));
    }
}

TEST(CBitBufferTest, LongestExpGolombCodeRoundTrips) {
    uint8_t buffer[12] = {};
    CBitBuffer write(buffer, 0, sizeof buffer);
    write.WriteUE(0);
    EXPECT_EQ(write.GetBitPos(), 1);
    // The value plus one is 2^32, which needs 33 bits and would overflow 32-bit arithmetic. With
    // 32 leading zeros the code takes 65 bits, 66 with the one before.
    write.WriteUE(0xFFFFFFFF);
    EXPECT_EQ(write.GetBytePos() * 8 + write.GetBitPos(), 66);
    CBitBuffer read(buffer, sizeof buffer);
    EXPECT_EQ(read.ReadUE(), 0u);
    EXPECT_EQ(read.ReadUE(), 0xFFFFFFFFu);
    EXPECT_EQ(read.GetBytePos() * 8 + read.GetBitPos(), 66);

    uint8_t sm[8] = {};
    CBitBuffer writeSM(sm, 0, 8);
    writeSM.WriteSignMagnitude(-5);
    writeSM.WriteSignMagnitude(7);
    CBitBuffer readSM(sm, 8);
    EXPECT_EQ(readSM.ReadSignMagnitude(), -5);
    EXPECT_EQ(readSM.ReadSignMagnitude(), 7);
}

TEST(CBitBufferTest, WritesKeepTheBitsAroundTheirField) {
    uint8_t data[2] = {0xFF, 0xFF};
    CBitBuffer bits(data, 2);
    bits.SetBitPos(6);
    bits.WriteBits(3, 5);  // 101 over bits 6, 7 and the top bit of the next byte
    EXPECT_EQ(data[0], 0xFE);
    EXPECT_EQ(data[1], 0xFF);
    EXPECT_EQ(bits.GetBytePos(), 1);
    EXPECT_EQ(bits.GetBitPos(), 1);

    uint8_t zeros[5] = {};
    CBitBuffer be(zeros, 5);
    be.SkipBits(4);
    be.WriteBE24(0xABCDEF);
    EXPECT_EQ(be.GetBytePos(), 3);
    EXPECT_EQ(be.GetBitPos(), 4);
    EXPECT_EQ(Bytes(zeros, zeros + 4), (Bytes{0x0A, 0xBC, 0xDE, 0xF0}));

    uint8_t full[3] = {0xFF, 0xFF, 0xFF};
    CBitBuffer clear(full, 3);
    clear.SetBitPos(3);
    // Clears 16 bits starting at bit 3: the first three bits stay as 0xE0 and the last five as
    // 0x1F.
    clear.WriteZeroBytes(2);
    EXPECT_EQ(Bytes(full, full + 3), (Bytes{0xE0, 0x00, 0x1F}));

    uint8_t shifted[3] = {};
    const uint8_t source[2] = {0xAB, 0xCD};
    CBitBuffer copy(shifted, 3);
    copy.SkipBits(4);
    copy.WriteBytes(source, 2);
    EXPECT_EQ(Bytes(shifted, shifted + 3), (Bytes{0x0A, 0xBC, 0xD0}));
}

TEST(CBitBufferTest, WritesThatDoNotFitAreDropped) {
    uint8_t data[2] = {0x11, 0x22};
    CBitBuffer bits(data, 2);
    bits.SetBytePos(1);
    // Only 8 bits are left, so the 9-bit write is dropped whole rather than filling what remains.
    bits.WriteBits(9, 0x1FF);
    bits.WriteBE32(0);
    EXPECT_EQ(data[1], 0x22);
    EXPECT_EQ(bits.GetBytePos(), 1);
    EXPECT_TRUE(bits.HasOverrun());

    // A range made from const bytes is never written.
    const uint8_t readOnly[2] = {0x11, 0x22};
    CBitBuffer reader(readOnly, 2);
    reader.WriteBits(8, 0);
    EXPECT_EQ(readOnly[0], 0x11);
}

TEST(CBitBufferTest, PositionSetters) {
    uint8_t data[8] = {};
    CBitBuffer bits(data, 8);
    bits.SetBytePos(-5);
    EXPECT_EQ(bits.GetBytePos(), 0);
    bits.SetBytePos(18);
    EXPECT_EQ(bits.GetBytePos(), 8);
    bits.SetBytePos(2);
    bits.SetBitPos(3);
    bits.SkipBytes(2);
    EXPECT_EQ(bits.GetBytePos(), 4);
    EXPECT_EQ(bits.GetBitPos(), 3);
    // From byte 4, bit 3, which is bit 35, back to bit 31: byte 3, bit 7, with 64 - 31 = 33 bits
    // left.
    bits.SkipBits(-4);
    EXPECT_EQ(bits.GetBytePos(), 3);
    EXPECT_EQ(bits.GetBitPos(), 7);
    EXPECT_EQ(bits.GetBitsLeft(), 33);
    EXPECT_EQ(bits.AlignToMultiple(4, false), 4);
    // Past the data every read gives 0 and the bits left turn negative.
    bits.SkipBits(80);
    // SkipBits is not held to the limit as SetBytePos is: 80 bits are more than the 64 in the
    // buffer.
    EXPECT_LT(bits.GetBitsLeft(), 0);
    EXPECT_EQ(bits.ReadBit(), 0u);
    EXPECT_EQ(bits.ReadUE(), 0u);
}

TEST(CBitBufferTest, StartCodeSearch) {
    const uint8_t four[8] = {0, 0, 0, 1, 0x67, 0x42, 0, 0x1E};
    CBitBuffer a(four, 8);
    EXPECT_TRUE(a.FindStartCode(8));
    EXPECT_EQ(a.GetBytePos(), 0);

    const uint8_t three[8] = {0x12, 0, 0, 1, 0x67, 0x42, 0, 0x1E};
    CBitBuffer b(three, 8);
    EXPECT_TRUE(b.FindStartCode(8));
    EXPECT_EQ(b.GetBytePos(), 1);

    // A start code whose last byte lies at or after size - 3 is not found.
    const uint8_t late[8] = {0x12, 0x34, 0x56, 0, 0, 1, 0x67, 0x42};
    CBitBuffer c(late, 8);
    EXPECT_FALSE(c.FindStartCodePrefix(8));
    // The failed search leaves the cursor at size - 3, here 5, not where it began.
    EXPECT_EQ(c.GetBytePos(), 5);
}

TEST(CBitBufferTest, PatternSearches) {
    const uint8_t data[10] = {9, 8, 0xFF, 0xF1, 0x50, 0, 0, 0x42, 0xAB, 0xCD};
    CBitBuffer bits(data, 10);
    EXPECT_TRUE(bits.FindByte(0x50, 10));
    EXPECT_EQ(bits.GetBytePos(), 4);
    bits.SetBytePos(0);
    // The mask comes last and leaves out bits 3 and 0, so 0xFFF1 & 0xFFF6 equals the wanted
    // 0xFFF0.
    EXPECT_TRUE(bits.FindMasked16(0xFFF0, 10, 0xFFF6));
    EXPECT_EQ(bits.GetBytePos(), 2);
    EXPECT_TRUE(bits.FindPrefixedByte(0x42, 10));
    EXPECT_EQ(bits.GetBytePos(), 5);
    bits.SetBytePos(0);
    // Either of two codes will do; here the second matches the bytes 0, 0, 0x42, 0xAB.
    EXPECT_TRUE(bits.FindCode32(0x12345678, 10, 0x000042AB));
    EXPECT_EQ(bits.GetBytePos(), 5);
    bits.SetBytePos(9);
    EXPECT_TRUE(bits.FindBackward24(0xFFF150, 0));
    EXPECT_EQ(bits.GetBytePos(), 2);
    // A backward search that fails stops at its lower bound, 1, and the forward one below then
    // starts from there.
    EXPECT_FALSE(bits.FindBackward32(0x11111111, 1));
    EXPECT_EQ(bits.GetBytePos(), 1);
    EXPECT_FALSE(bits.FindTwoBytes(0xAB, 0xCE, 10));
    EXPECT_EQ(bits.GetBytePos(), 9);

    // Fewer than four bytes left: nothing changes, bitPos included.
    CBitBuffer tail(data, 10);
    tail.SetBytePos(7);
    tail.SetBitPos(2);
    // The three bytes left equal the start of the code, but a fourth is needed for any comparison.
    EXPECT_FALSE(tail.FindCode32(0x42ABCD00, 10, 0));
    EXPECT_EQ(tail.GetBytePos(), 7);
    EXPECT_EQ(tail.GetBitPos(), 2);
}

TEST(CBitBufferTest, BytesAndFloats) {
    uint8_t data[16] = {};
    CBitBuffer write(data, 0, 16);
    write.WriteFloat32(1.5f);
    write.WriteFloat64(-0.25);
    write.WriteBE16(0xBEEF);
    CBitBuffer read(data, 16);
    EXPECT_EQ(read.ReadFloat32(), 1.5f);
    EXPECT_EQ(read.ReadFloat64(), -0.25);
    uint8_t two[2];
    EXPECT_EQ(read.PeekBytes(two, 2), 2);
    EXPECT_EQ(read.GetBytePos(), 12);
    EXPECT_EQ(read.ReadBytes(two, 2), 2);
    EXPECT_EQ(two[0], 0xBE);
    // Two bytes are left after 4 + 8 + 2 = 14, so a request for three copies nothing instead of a
    // part.
    EXPECT_EQ(read.ReadBytes(two, 3), 0);
    EXPECT_EQ(read.GetBytePos(), 14);
}

}  // namespace
