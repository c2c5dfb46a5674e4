/*
 * Checks the scaling, dividing and 16-bit conversion routines on small arrays, with results
 * compared exactly. Strides count elements, not bytes, and the last argument is the number of
 * elements handled, not the array's length. A count of 0 or a null input leaves the output as it
 * was.
 */
#include "platform/accelerate/vDSP.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(vDSPTest, ScalesInPlaceWithUnitStride)
{
    std::vector<float> data = {1.0f, -2.0f, 0.5f, 3.0f, 0.0f};
    const float gain = 0.5f;
    vDSP_vsmul(data.data(), 1, &gain, data.data(), 1, data.size());
    EXPECT_EQ(data, (std::vector<float>{0.5f, -1.0f, 0.25f, 1.5f, 0.0f}));
}

TEST(vDSPTest, StridesPickEveryNthElementAndLeaveTheRest)
{
    // The 9s sit in the gaps of the stride: an 18 in the result would mean one was read.
    const std::vector<float> source = {1.0f, 9.0f, 2.0f, 9.0f, 3.0f, 9.0f};
    std::vector<float> destination(6, -1.0f);
    const float gain = 2.0f;
    vDSP_vsmul(source.data(), 2, &gain, destination.data(), 2, 3);
    EXPECT_EQ(destination, (std::vector<float>{2.0f, -1.0f, 4.0f, -1.0f, 6.0f, -1.0f}));
}

TEST(vDSPTest, ZeroCountAndNullPointersTouchNothing)
{
    std::vector<float> data = {1.0f, 2.0f};
    const float gain = 3.0f;
    vDSP_vsmul(data.data(), 1, &gain, data.data(), 1, 0);
    vDSP_vsmul(data.data(), 1, nullptr, data.data(), 1, 2);
    EXPECT_EQ(data, (std::vector<float>{1.0f, 2.0f}));
}

TEST(vDSPTest, ConvertsInt16AndDividesByAScalar)
{
    const std::vector<short> source = {0, 32767, -32768, 1, -1, 99};
    std::vector<float> converted(6, -5.0f);
    vDSP_vflt16(source.data(), 1, converted.data(), 1, source.size());
    // No scaling to the range -1 to 1 happens here; that is left to the division below.
    EXPECT_EQ(converted, (std::vector<float>{0.0f, 32767.0f, -32768.0f, 1.0f, -1.0f, 99.0f}));

    const float divisor = 32767.0f;
    vDSP_vsdiv(converted.data(), 1, &divisor, converted.data(), 1, converted.size());
    EXPECT_EQ(converted[1], 1.0f);
    // Dividing by 32767 puts the lowest sample slightly below -1.
    EXPECT_EQ(converted[2], -32768.0f / 32767.0f);
    EXPECT_EQ(converted[3], 1.0f / 32767.0f);

    // Strided: every other element in, every third out.
    std::vector<float> strided(9, 7.0f);
    // Reads indices 0, 2 and 4 and writes 0, 3 and 6.
    vDSP_vflt16(source.data(), 2, strided.data(), 3, 3);
    EXPECT_EQ(strided, (std::vector<float>{0.0f, 7.0f, 7.0f, -32768.0f, 7.0f, 7.0f, -1.0f, 7.0f, 7.0f}));
    const float two = 2.0f;
    vDSP_vsdiv(strided.data(), 3, &two, strided.data(), 3, 3);
    EXPECT_EQ(strided[3], -16384.0f);
    EXPECT_EQ(strided[1], 7.0f);
    vDSP_vflt16(nullptr, 1, strided.data(), 1, 3);
    vDSP_vsdiv(strided.data(), 1, nullptr, strided.data(), 1, 3);
    EXPECT_EQ(strided[0], 0.0f);
}

} // namespace
