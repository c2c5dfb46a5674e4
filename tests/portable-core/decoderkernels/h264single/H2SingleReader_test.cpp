// The slice reader: Exp-Golomb codes and their limit, te(v), the end-of-data
// test, the I_PCM alignment, and loads that never leave the padded data.
#include "portable-core/decoderkernels/h264common/H2KernelConfig.h"
#include "portable-core/decoderkernels/h264common/H2PixelSink.h"
#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"
#include "portable-core/decoderkernels/h264common/H2SliceReader.h"
#include "tests/support/decoderkernels/CKernelGuardedBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Reader = H2SliceReader<H2KernelConfig<H2KernelKind::CavlcI, H2PixelSink, H2ScalarOps>>;

// Bits given as '0'/'1', then eight padding bytes; the limit is at the end
// of the given bits' last byte unless set.
struct Bits {
    std::vector<uint8_t> bytes;
    // Counts only the bits given, so neither skipped characters nor the eight padding bytes are in
    // it.
    int32_t count = 0;
    // Characters other than 0 and 1 are skipped, so a case can group its bits with spaces.
    explicit Bits(const std::string& text)
    {
        for (char c : text) {
            if (c != '0' && c != '1')
                continue;
            if (count % 8 == 0)
                bytes.push_back(0);
            // Bits fill each byte from its most significant end, the order the reader takes them
            // in: the eleventh bit (count 10) sets 0x80 >> 2 = 0x20 in the second byte.
            if (c == '1')
                bytes.back() |= uint8_t(0x80 >> (count % 8));
            ++count;
        }
        bytes.resize(bytes.size() + 8, 0);
    }
    // Positions and limits are in bits. The default limit rounds up to whole bytes, so "010" gives
    // 8 and not 3. The reader works on this object's bytes, so the Bits object has to outlive it.
    Reader At(int32_t pos, int32_t limit = -1) const
    {
        return Reader(bytes.data(), pos, limit < 0 ? int32_t((bytes.size() - 8) * 8) : limit);
    }
};

TEST(H2SingleReader, ExpGolombCodes)
{
    // With n leading zeros the code number is 2^n - 1 plus the n bits after the first 1. "0001000"
    // has n = 3 and suffix 0, which gives 7 in 2n + 1 = 7 bits.
    const struct {
        const char* bits;
        uint32_t codeNum;
        int32_t length;
    } cases[] = {{"1", 0, 1}, {"010", 1, 3}, {"011", 2, 3}, {"0001000", 7, 7}};
    for (const auto& c : cases) {
        Bits bits(c.bits);
        Reader reader = bits.At(0);
        // No case expects 99, so a value left unwritten shows up as a mismatch.
        uint32_t value = 99;
        ASSERT_TRUE(reader.Ue(value)) << c.bits;
        EXPECT_EQ(value, c.codeNum) << c.bits;
        EXPECT_EQ(reader.mPos, c.length) << c.bits;
    }
}

TEST(H2SingleReader, TwentyFourLeadingZerosAreTheLimit)
{
    // The longest code accepted: 24 zeros, a 1 and 24 suffix bits give (2^24 - 1) + (2^24 - 1) =
    // 2^25 - 2 in 49 bits. The last 1 lies behind the code and must stay unread.
    Bits longest(std::string(24, '0') + "1" + std::string(24, '1') + "1");
    Reader reader = longest.At(0);
    uint32_t value = 0;
    ASSERT_TRUE(reader.Ue(value));
    EXPECT_EQ(value, (1u << 25) - 2);
    EXPECT_EQ(reader.mPos, 49);

    // Offset by 5 bits so the second window starts mid-byte.
    Bits tooLong("10101" + std::string(25, '0') + "1" + std::string(25, '1'));
    Reader failing = tooLong.At(5);
    EXPECT_FALSE(failing.Ue(value));
    // A refused code leaves the position at its first bit.
    EXPECT_EQ(failing.mPos, 5);

    // Here no 1 follows at all, neither in the data nor in the zero padding, so the search for it
    // has to end by itself.
    Bits zeros(std::string(40, '0'));
    Reader allZero = zeros.At(0);
    EXPECT_FALSE(allZero.Ue(value));
    EXPECT_EQ(allZero.mPos, 0);
}

TEST(H2SingleReader, SignedAndTruncatedCodes)
{
    const struct {
        const char* bits;
        // Odd code numbers map to positive values and even ones to negative: "00100" is code 3 and
        // gives 2, "00101" is code 4 and gives -2.
        int32_t value;
    } signedCases[] = {{"1", 0}, {"010", 1}, {"011", -1}, {"00100", 2}, {"00101", -2}};
    for (const auto& c : signedCases) {
        Bits bits(c.bits);
        Reader reader = bits.At(0);
        int32_t value = 99;
        ASSERT_TRUE(reader.Se(value));
        EXPECT_EQ(value, c.value) << c.bits;
    }
    uint32_t value = 99;
    Bits one("1");
    Reader r0 = one.At(0);
    // A range of 0 leaves one possible value, so te(v) yields 0 and consumes nothing.
    EXPECT_TRUE(r0.Te(0, value));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(r0.mPos, 0);
    Reader r1 = one.At(0);
    // A range of 1 is sent as one inverted bit: 1 means 0, and 0 means 1.
    EXPECT_TRUE(r1.Te(1, value));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(r1.mPos, 1);
    Bits zero("0");
    Reader r2 = zero.At(0);
    EXPECT_TRUE(r2.Te(1, value));
    EXPECT_EQ(value, 1u);
    Bits three("00100");  // codeNum 3
    Reader r3 = three.At(0);
    // Larger ranges use the Exp-Golomb code and then test it against the range. Code 3 is well
    // formed but exceeds 2, so the call fails with the position already moved, unlike a failing
    // Ue.
    EXPECT_FALSE(r3.Te(2, value));
    EXPECT_EQ(r3.mPos, 5) << "after the code";
    Reader r4 = three.At(0);
    EXPECT_TRUE(r4.Te(3, value));
    EXPECT_EQ(value, 3u);
}

TEST(H2SingleReader, MoreRbspDataFindsTheStopBit)
{
    // No more data means that a 1 stands at the position and only zeros follow up to the limit.
    // "11000000" has a second 1, so its first bit is still data. Eight zeros hold no stop bit at
    // all and count as more data.
    const struct {
        const char* bits;
        int32_t pos;
        bool more;
    } cases[] = {
        {"10000000", 0, false},          {"11111000", 4, false},        {"11111111 00000001", 15, false},
        {"11000000", 0, true},           {"1 10000000", 0, true},        {"00000000", 0, true},
        {"0000 1000 0000 0001", 4, true},
    };
    for (const auto& c : cases) {
        Bits bits(c.bits);
        EXPECT_EQ(bits.At(c.pos).MoreRbspData(), c.more) << c.bits << " at " << c.pos;
    }
}

TEST(H2SingleReader, PcmAlignment)
{
    // From bit 13: three zero bits, samples from byte 2.
    std::string text = "1111111111111000";
    // 3072 bits are 384 bytes, the 256 luma and 2 x 64 chroma samples of one 4:2:0 macroblock at 8
    // bits.
    text += std::string(3072, '1');
    Bits bits(text);
    Reader reader = bits.At(13);
    EXPECT_TRUE(reader.AlignForPcm());
    EXPECT_EQ(reader.mPos, 16);
    // Bit 14 is set here, inside the alignment bits. The call reports it, yet the position still
    // ends on the byte boundary.
    Bits one("1111111111111010" + std::string(3072, '1'));
    Reader failing = one.At(13);
    EXPECT_FALSE(failing.AlignForPcm());
    EXPECT_EQ(failing.mPos, 16);
    // The limit is one bit short of the 3072 that the samples need after bit 16.
    Reader shortOfRoom = bits.At(13, 16 + 3071);
    EXPECT_FALSE(shortOfRoom.AlignForPcm());
}

// Reads at and far past the limit stay inside the eight padding bytes.
TEST(H2SingleReader, LoadsStayInsideThePadding)
{
    // Three data bytes, matching the limit of 24 bits, and the eight bytes of padding behind them.
    const std::vector<uint8_t> data = {0x12, 0x34, 0x80, 0, 0, 0, 0, 0, 0, 0, 0};
    CKernelGuardedBuffer buffer(data, CKernelGuardedBuffer::Flush::End, 1);
    Reader reader(buffer.Data(), 0, 24);
    // The positions lie before the limit, on it, in the padding, at the end of all 11 bytes (88)
    // and far outside on both sides.
    for (int32_t pos : {0, 20, 24, 60, 88, 4000, INT32_MAX - 64, -8}) {
        (void)reader.Window(pos);
        Reader moved(buffer.Data(), pos, 24);
        uint32_t value;
        (void)moved.Ue(value);
        (void)moved.MoreRbspData();
    }
    // Results are ignored above: the test passes when no load faults.
    SUCCEED();
}

}  // namespace
