/*
 * Checks the conversions between length-prefixed units and Annex B start codes on small hand-made
 * buffers whose results can be counted by eye. A four-byte prefix and a four-byte start code take
 * the same room, which is what lets some conversions work in place, while shorter prefixes and
 * three-byte start codes make the output grow. Other cases cover damaged prefixes, the way back,
 * and the filter that drops units during or after a conversion.
 */
#include "engine/codecs/bitstream/H264NalConversion.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(H264NalConversionTest, LengthPrefixesBecomeStartCodes) {
    Bytes data = {0, 0, 0, 2, 0xAA, 0xBB, 0, 0, 0, 1, 0xCC};
    Bytes out(data.size());
    EXPECT_EQ(LengthPrefixedToAnnexB(data.data(), out.data(), 11), 11);
    EXPECT_EQ(out, (Bytes{0, 0, 0, 1, 0xAA, 0xBB, 0, 0, 0, 1, 0xCC}));
    // In place.
    EXPECT_EQ(LengthPrefixedToAnnexB(data.data(), data.data(), 11), 11);
    EXPECT_EQ(data, out);
}

TEST(H264NalConversionTest, BadPrefixesReturnTheirNegatedOffset) {
    Bytes data = {0, 0, 0, 2, 0xAA, 0xBB, 0, 0, 0, 5, 0xCC};
    Bytes out(data.size(), 0xEE);
    // The second prefix, at offset 6, claims 5 bytes where only 1 is left, so the result is -6.
    // The unit before it has already been converted by then.
    EXPECT_EQ(LengthPrefixedToAnnexB(data.data(), out.data(), 11), -6);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{0, 0, 0, 1, 0xAA, 0xBB}));
    const Bytes huge = {0x80, 0, 0, 0, 1, 2, 3, 4};
    const Bytes zero = {0, 0, 0, 0, 1, 2, 3, 4};
    // A bad prefix at offset 0 gives 0, as zero has no negative. 0x80000000 is negative as a
    // signed length, a zero length counts as bad too, and three bytes cannot hold a prefix.
    EXPECT_EQ(LengthPrefixedToAnnexB(huge.data(), out.data(), 8), 0);
    EXPECT_EQ(LengthPrefixedToAnnexB(zero.data(), out.data(), 8), 0);
    EXPECT_EQ(LengthPrefixedToAnnexB(zero.data(), out.data(), 3), 0);
}

TEST(H264NalConversionTest, ShortPrefixes) {
    const Bytes data = {2, 0xAA, 0xBB, 1, 0xCC, 9, 0xDD};  // the last unit runs past the data
    Bytes out(32);
    // One-byte prefixes grow to four bytes: 4 + 2 and 4 + 1 make 11 from 7. The last unit claims 9
    // bytes with 1 left and is dropped, without the negative result of the four-byte function.
    EXPECT_EQ(LengthPrefixedToAnnexBSized(data.data(), out.data(), 7, 1), 11);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 11), (Bytes{0, 0, 0, 1, 0xAA, 0xBB, 0, 0, 0, 1, 0xCC}));
    const Bytes wide = {0, 0, 1, 0xEE};
    EXPECT_EQ(LengthPrefixedToAnnexBSized(wide.data(), out.data(), 4, 3), 5);
}

TEST(H264NalConversionTest, InPlaceRoundTrip) {
    const Bytes original = {0, 0, 0, 2, 0x65, 0xBB, 0, 0, 0, 3, 0x41, 0xCC, 0xDD, 9};
    Bytes data = original;
    int32_t lengths[4];
    int32_t count = 0;
    // The two units take 6 + 7 = 13 bytes, and the stray last byte is too short for a prefix. The
    // lengths are kept because the start codes overwrite them, and the way back needs them.
    EXPECT_EQ(LengthPrefixedToAnnexBInPlace(data.data(), 14, lengths, 4, count), 13);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(lengths[1], 3);
    EXPECT_EQ(data[9], 1);
    EXPECT_EQ(AnnexBToLengthPrefixedInPlace(data.data(), 14, lengths, count), 13);
    EXPECT_EQ(data, original);
}

TEST(H264NalConversionTest, StartCodesBecomeLengthPrefixes) {
    const Bytes annexB = {0, 0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68, 0xCE, 0, 0, 0, 1, 0x65, 0x88};
    Bytes out(annexB.size() * 2);
    // The three-byte start code in the middle becomes a four-byte prefix, so 17 bytes turn into 18
    // and the output needs more room than the input.
    const int32_t n = AnnexBToLengthPrefixed(annexB.data(), out.data(), static_cast<int32_t>(annexB.size()));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + n),
              (Bytes{0, 0, 0, 2, 0x67, 0x42, 0, 0, 0, 2, 0x68, 0xCE, 0, 0, 0, 2, 0x65, 0x88}));
    const Bytes noStart = {1, 2, 3, 4, 5};
    EXPECT_EQ(AnnexBToLengthPrefixed(noStart.data(), out.data(), 5), 0);

    // Two start codes back to back give no zero-length unit: a zero prefix
    // would end every prefixed walk there and lose the units behind it.
    const Bytes doubled = {0, 0, 0, 1, 0, 0, 1, 0x67, 0x42};
    const int32_t m = AnnexBToLengthPrefixed(doubled.data(), out.data(), static_cast<int32_t>(doubled.size()));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + m), (Bytes{0, 0, 0, 2, 0x67, 0x42}));
    Bytes back(static_cast<size_t>(m));
    EXPECT_EQ(LengthPrefixedToAnnexB(out.data(), back.data(), m), m);
}

TEST(H264NalConversionTest, FiltersKeepWhatADecoderNeeds) {
    // SPS, PPS, SEI filler (type 3), SEI user data (type 5), IDR slice.
    const Bytes annexB = {0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x68, 0xCE, 0, 0, 0, 1, 0x06, 3, 1,
                          0,    0, 0, 1, 0x06, 5,    1,    0, 0, 0, 1, 0x65, 0x88};
    Bytes prefixed(annexB.size() * 2);
    // The SPS and the SEI of type 3 are dropped, while the PPS, the SEI of type 5 and the IDR
    // slice stay.
    const int32_t n = AnnexBToLengthPrefixedFiltered(annexB.data(), prefixed.data(), static_cast<int32_t>(annexB.size()));
    EXPECT_EQ(Bytes(prefixed.begin(), prefixed.begin() + n),
              (Bytes{0, 0, 0, 2, 0x68, 0xCE, 0, 0, 0, 3, 0x06, 5, 1, 0, 0, 0, 2, 0x65, 0x88}));

    Bytes all(annexB.size() * 2);
    const int32_t m = AnnexBToLengthPrefixed(annexB.data(), all.data(), static_cast<int32_t>(annexB.size()));
    // Filtering afterwards, in place, must give the same bytes as filtering during the conversion.
    const int32_t kept = FilterLengthPrefixed(all.data(), all.data(), m);
    EXPECT_EQ(Bytes(all.begin(), all.begin() + kept), Bytes(prefixed.begin(), prefixed.begin() + n));
    // The second argument is the SEI payload type, with -1 for none. An SEI without a type is
    // refused, but a slice does not need one: 0x33 & 0x1F is 19.
    EXPECT_FALSE(H264IsKeptNalUnit(0x06, -1));
    EXPECT_FALSE(H264IsKeptNalUnit(0x06, 32));
    EXPECT_TRUE(H264IsKeptNalUnit(0x33, -1));  // auxiliary slice
}

}  // namespace
