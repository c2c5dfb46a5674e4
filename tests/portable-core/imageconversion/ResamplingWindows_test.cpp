/*
 * Checks the sinc and window functions used for resampling at points with known values, together
 * with the greatest common divisor and the numbers that identify windows. A window takes an angle
 * whose edge is at pi, where the tolerance of 1e-15 absorbs the rounding of pi itself.
 */
#include "portable-core/imageconversion/ResamplingWindows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(ResamplingWindows, SincIsOneAtZeroAndZeroAtPi)
{
    // Exact, because sin(x) / x would be 0 / 0 here and needs a case of its own.
    EXPECT_EQ(Sinc(0), 1.0);
    EXPECT_NEAR(Sinc(std::numbers::pi), 0.0, 1e-15);
    EXPECT_NEAR(Sinc(std::numbers::pi / 2), 2 / std::numbers::pi, 1e-15);
}

TEST(ResamplingWindows, GreatestCommonDivisor)
{
    struct Case {
        int a, b, gcd;
    };
    // Signs are kept as C++ remainders leave them: -12 % 8 is -4, which divides 8. The last pair
    // matters because INT32_MIN % -1 overflows.
    const Case cases[] = {{1920, 1280, 640}, {7, 0, 7}, {0, 5, 5}, {0, 0, 0}, {1080, 720, 360},
                          {44100, 48000, 300}, {13, 7, 1}, {-12, 8, -4}, {INT32_MIN, -1, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(GreatestCommonDivisor(c.a, c.b), c.gcd) << c.a << ", " << c.b;
}

TEST(ResamplingWindows, WindowsAtCentreEdgeAndOutside)
{
    struct Case {
        WindowFunction window;
        double centre;  // value at 0
        double edge;    // value at pi
    };
    const Case cases[] = {{&HannWindow, 1.0, 0.0},
                          {&HammingWindow, 1.0, 0.08},
                          {&BlackmanWindow, 1.0, 0.0},
                          {&RectangularWindow, 1.0, 1.0},
                          {&SincWindow, 1.0, 0.0}};
    for (const Case& c : cases) {
        EXPECT_NEAR(c.window(0), c.centre, 1e-15);
        EXPECT_NEAR(c.window(std::numbers::pi), c.edge, 1e-15);
        EXPECT_NEAR(c.window(-std::numbers::pi), c.edge, 1e-15);
        // Only the rectangular window reaches beyond [-pi, pi].
        EXPECT_EQ(c.window(4), c.window == &RectangularWindow ? 1.0 : 0.0);
        EXPECT_EQ(c.window(-4), c.window == &RectangularWindow ? 1.0 : 0.0);
    }
    EXPECT_NEAR(HannWindow(std::numbers::pi / 2), 0.5, 1e-15);
    // 0.42 + 0.5 cos x + 0.08 cos 2x, where cos 2x is -1.
    EXPECT_NEAR(BlackmanWindow(std::numbers::pi / 2), 0.42 - 0.08, 1e-15);
}

double CustomWindow(double) { return 0.5; }

TEST(ResamplingWindows, IdsOfBuiltInAndOtherWindows)
{
    EXPECT_EQ(GetWindowFunctionID(&HannWindow), 1u);
    EXPECT_EQ(GetWindowFunctionID(&HammingWindow), 2u);
    EXPECT_EQ(GetWindowFunctionID(&BlackmanWindow), 3u);
    EXPECT_EQ(GetWindowFunctionID(&RectangularWindow), 4u);
    EXPECT_EQ(GetWindowFunctionID(&SincWindow), 5u);
    const uint32_t id = GetWindowFunctionID(&CustomWindow);
    EXPECT_EQ(id & 15, 6u);
    const uint64_t address = reinterpret_cast<uintptr_t>(&CustomWindow);
    const uint32_t folded = static_cast<uint32_t>(address >> 32) ^ static_cast<uint32_t>(address);
    // The terms before the final OR have their low four bits clear, so the id ends in 6 and cannot
    // equal a built-in id of 1 to 5.
    EXPECT_EQ(id, ((folded << 19) ^ (folded & 0xFFFFFFF0u) ^ 0x780000u) | 6u);
}

}  // namespace
