/*
 * Evaluates the windows that taper a sinc filter, with sinc itself and a greatest common divisor,
 * and gives each window a number for hashing. The code keeps no state.
 */
#include "portable-core/imageconversion/ResamplingWindows.h"

#include <cmath>
#include <numbers>

namespace {

// Both ends count as inside. A NaN fails both comparisons, so the windows that ask here answer 0
// for it.
bool InsideWindow(double x) { return x >= -std::numbers::pi && x <= std::numbers::pi; }

}  // namespace

double Sinc(double x) { return x == 0 ? 1.0 : std::sin(x) / x; }

int GreatestCommonDivisor(int a, int b)
{
    while (b != 0) {
        // INT_MIN % -1 is undefined; its remainder is 0.
        const int remainder = b == -1 ? 0 : a % b;
        a = b;
        b = remainder;
    }
    return a;
}

double HannWindow(double x) { return InsideWindow(x) ? 0.5 * std::cos(x) + 0.5 : 0.0; }

double HammingWindow(double x) { return InsideWindow(x) ? 0.46 * std::cos(x) + 0.54 : 0.0; }

double BlackmanWindow(double x)
{
    return InsideWindow(x) ? 0.5 * std::cos(x) + 0.42 + 0.08 * std::cos(2 * x) : 0.0;
}

double RectangularWindow(double) { return 1.0; }

double SincWindow(double x) { return InsideWindow(x) ? Sinc(x) : 0.0; }

uint32_t GetWindowFunctionID(WindowFunction window)
{
    if (window == &HannWindow)
        return 1;
    if (window == &HammingWindow)
        return 2;
    if (window == &BlackmanWindow)
        return 3;
    if (window == &RectangularWindow)
        return 4;
    if (window == &SincWindow)
        return 5;
    const uint64_t address = reinterpret_cast<uintptr_t>(window);
    const uint32_t folded = static_cast<uint32_t>(address >> 32) ^ static_cast<uint32_t>(address);
    // The shift leaves the low bits zero, the mask clears the low four and 0x780000 has none
    // there, so the final 6 stands alone in them.
    return ((folded << 19) ^ (folded & 0xFFFFFFF0u) ^ 0x780000u) | 6u;
}
