/*
 * Checks the table of sample type ids 1..26: names, widths, and the ways to find an id from a
 * layout or a C++ type. Both searches answer 0 when nothing fits. Byte order means nothing for
 * one-byte samples, so a layout search gives 1 and 8 in place of their swapped ids 13 and 20.
 */
#include "portable-core/sound/CSampleType.h"

#include <gtest/gtest.h>

#include <string>

#include "portable-core/sound/SampleStorageTypes.h"

namespace {

TEST(CSampleType, NamesOfKnownAndUnknownIds) {
  EXPECT_STREQ(CSampleType(1).GetName(), "8 bit");
  EXPECT_STREQ(CSampleType(6).GetName(), "32 bit FP");
  EXPECT_STREQ(CSampleType(16).GetName(), "24 bit (wide) swapped");
  EXPECT_STREQ(CSampleType(24).GetName(), "32 bit unsigned swapped");
  // 25 and 26 are valid ids of 4 bytes each, yet they have no name of their own.
  for (int id : {0, 25, 26, 27, 28, -1, -2147483647}) {
    EXPECT_STREQ(CSampleType(id).GetName(), "unknown") << id;
  }
}

TEST(CSampleType, BytesPerSampleFollowTheTableAndAreZeroOutsideIt) {
  struct Case {
    int id;
    int bytes;
  };
  // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int.
  const Case cases[] = {{1, 1}, {2, 2},  {3, 3},  {10, 3}, {4, 4},  {11, 4}, {25, 4},  {26, 4},
                        {7, 8}, {19, 8}, {13, 1}, {20, 1}, {0, 0},  {27, 0}, {28, 0},  {-1, 0},
                        {-2147483647 - 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(CSampleType(c.id).GetBytesPerSample(), c.bytes) << c.id;
}

TEST(CSampleType, FindByLayout) {
  struct Case {
    int containerBits;
    bool isFloat;
    // 1 and 2 tell a type from its byte-swapped twin: 24 signed bits in a 32-bit container give id
    // 4 or 16.
    int byteOrder;
    bool isUnsigned;
    // With -1 the container counts as fully used: a signed 32-bit integer layout then gives 5.
    int significantBits;
    int expected;
  };
  const Case cases[] = {
      {32, false, 1, false, 24, 4},
      {32, false, 2, false, 24, 16},
      {32, false, 1, false, -1, 5},
      {24, false, 2, true, 24, 22},
      {8, false, 2, false, 8, 1},   // one-byte layouts never give the swapped ids
      {8, false, 1, true, 8, 8},
      {8, false, 2, true, 8, 8},
      {16, true, 1, false, 16, 0},
      {32, true, 1, false, 32, 6},
      {64, true, 2, false, 64, 19},
      {32, false, 1, false, 25, 25},
      {32, false, 2, false, 25, 26},
      {32, false, 2, true, 24, 23},
      {12, false, 1, false, 12, 0},
      {0, false, 1, false, 0, 0},
      {2147483647, false, 1, false, -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CSampleType::FindByLayout(c.containerBits, c.isFloat, c.byteOrder, c.isUnsigned,
                                        c.significantBits)
                  .GetID(),
              c.expected)
        << c.containerBits << " bits, order " << c.byteOrder << ", significant " << c.significantBits;
  }
}

TEST(CSampleType, FindByLayoutRecoversEveryIdFromItsOwnColumns) {
  for (int id = 1; id <= 26; ++id) {
    CSampleType type(id);
    // The container size is rebuilt from the byte width, for example 8 * 3 = 24 for id 3.
    int found = CSampleType::FindByLayout(8 * type.GetBytesPerSample(), type.IsFloat(),
                                          type.GetByteOrder(), type.IsUnsigned(),
                                          type.GetSignificantBits());
    int expected = id == 13 ? 1 : id == 20 ? 8 : id;
    EXPECT_EQ(found, expected) << id;
  }
}

TEST(CSampleType, FromTypeInfo) {
  EXPECT_EQ(CSampleType::FromTypeInfo(typeid(short)).GetID(), 2);
  EXPECT_EQ(CSampleType::FromTypeInfo(typeid(float)).GetID(), 6);
  EXPECT_EQ(CSampleType::FromTypeInfo(typeid(char)).GetID(), 1);
  EXPECT_EQ(CSampleType::FromTypeInfo(typeid(unsigned int)).GetID(), 12);
  EXPECT_EQ(CSampleType::FromTypeInfo(typeid(Packed24)).GetID(), 3);
  EXPECT_EQ(CSampleType::FromTypeInfo(typeid(UnsignedWide24)).GetID(), 11);
  EXPECT_EQ(CSampleType::FromTypeInfo(typeid(Wide25)).GetID(), 25);
  // Byte-swapped storage gives its native twin, except the 25-bit form.
  EXPECT_EQ(CSampleType::FromTypeInfo(typeid(Swapped16Sample)).GetID(), 2);
  EXPECT_EQ(CSampleType::FromTypeInfo(typeid(SwappedUnsigned8Sample)).GetID(), 8);
  EXPECT_EQ(CSampleType::FromTypeInfo(typeid(SwappedWide25Sample)).GetID(), 26);
  // signed char is a distinct type from char, and long from int even where their sizes match, so
  // neither is found.
  EXPECT_EQ(CSampleType::FromTypeInfo(typeid(signed char)).GetID(), 0);
  EXPECT_EQ(CSampleType::FromTypeInfo(typeid(long)).GetID(), 0);
  EXPECT_EQ(CSampleType::FromTypeInfo(typeid(std::string)).GetID(), 0);
}

}  // namespace
