#include "platform/metal/MTLShaderMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

template <class T>
bool SameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Floor is <cmath>'s floor bit for bit: signed zeros, fractions either side
// of zero, the last values with a fraction, the first without, infinities
// and NaN.
TEST(MTLShaderMathTest, FloorIsTheLibraryFloor)
{
    const double values[] = {0.0,         -0.0,        0.5,        -0.5,       1.0,          -1.0,
                             2.5,         -2.5,        0.99999994, -0.99999994, 8388607.5,   -8388607.5,
                             8388608.0,   -8388609.0,  1e30,       -1e30,      4503599627370495.5,
                             -4503599627370495.5,      9.5e18,     -9.5e18,    std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (const double value : values) {
        EXPECT_TRUE(SameBits(MTLShaderMath::Floor(value), std::floor(value))) << value;
        const float single = static_cast<float>(value);
        EXPECT_TRUE(SameBits(MTLShaderMath::Floor(single), std::floor(single))) << single;
    }
    EXPECT_TRUE(std::isnan(MTLShaderMath::Floor(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(MTLShaderMath::Floor(std::numeric_limits<float>::quiet_NaN())));
}

// RoundSmall is nearbyint over the range it serves: halves go to the even
// neighbour, the values next to them to the nearest.
TEST(MTLShaderMathTest, RoundSmallIsNearbyintBelowTwoToThe23)
{
    const float values[] = {0.0f, -0.0f, 0.5f, 1.5f, 2.5f, 254.5f, 255.0f, 65534.5f, 65535.0f, 0.49999997f,
                            0.50000006f, 127.49999f, 8388607.0f, 8388606.5f};
    for (const float value : values)
        EXPECT_EQ(MTLShaderMath::RoundSmall(value), std::nearbyint(value)) << value;
    for (int code = 0; code < 65536; ++code) {
        const float value = static_cast<float>(code) / 65535.0f * 255.0f;
        EXPECT_EQ(MTLShaderMath::RoundSmall(value), std::nearbyint(value)) << code;
    }
}

}  // namespace
