/*
 * Checks the polyphase coefficient tables against their defining formula, worked out separately in
 * double. Unnormalised gives one weight and PhaseSum the total of a phase; a row must equal its
 * weights scaled to a gain of 32767 for short, or 1 for float and double. The remaining tests
 * cover memory layout, empty tables, phases that sum to zero and sizes that cannot be allocated.
 */
#include "portable-core/imageconversion/TResamplingFilterCoefficients.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "portable-core/base/NoxResult.h"

namespace {

// The defining formula: phase i, tap j at m = L - f - i + j L from the
// centre f = L (N >> 1), sinc with the cut-off pi / max(L, K), windowed over
// the half width f + 1.
double Unnormalised(const CResamplingFilterSpec& spec, int i, int j)
{
    const int L = spec.mPhaseCount;
    const int f = L * (spec.mTapCount >> 1);
    // With L 2 and eight taps, f is 8: phase 0 runs -6, -4, 0 at tap 3 and on to 8, and phase 1
    // starts at -7.
    const double m = L - f - i + j * L;
    // When the step exceeds the phase count the output is coarser than the input, and the cut-off
    // drops to match: pi / 3 for L 2, K 3.
    const double cutoff = std::numbers::pi / std::max(L, spec.mStep);
    const double x = cutoff * m;
    const double sinc = x == 0 ? 1 : std::sin(x) / x;
    // The extra 1 keeps the outermost tap inside the window. At m = 8 and f = 8 the angle is 8 pi
    // / 9; dividing by f would give pi, where a Hann window is 0.
    return sinc * spec.mWindow(m * std::numbers::pi / (f + 1));
}

double PhaseSum(const CResamplingFilterSpec& spec, int i)
{
    double sum = 0;
    for (int j = 0; j < spec.mTapCount; ++j)
        sum += Unnormalised(spec, i, j);
    return sum;
}

TEST(TResamplingFilterCoefficients, ShortTableTruncatesTheFormula)
{
    // 1920 to 1280 columns with eight taps: L 2, K 3.
    const CResamplingFilterSpec spec{&HannWindow, 2, 3, 8};
    const TResamplingFilterCoefficients<short> table(spec);
    EXPECT_TRUE(static_cast<const CResamplingFilterSpec&>(table) == spec);
    for (int i = 0; i < 2; ++i) {
        const double sum = PhaseSum(spec, i);
        EXPECT_DOUBLE_EQ(table.mPhaseSums[i], sum);
        int total = 0;
        for (int j = 0; j < 8; ++j) {
            // The scale is formed before the multiplication, since another order could round
            // differently and truncate to a neighbouring value.
            EXPECT_EQ(table.GetPhase(i)[j], static_cast<short>(std::trunc(Unnormalised(spec, i, j) * (32767 / sum))))
                << "phase " << i << " tap " << j;
            total += table.GetPhase(i)[j];
        }
        EXPECT_LE(total, 32767);
        // Truncation moves a tap by less than 1, so eight taps lose less than 8 in total.
        EXPECT_GE(total, 32767 - 8);
    }
}

TEST(TResamplingFilterCoefficients, SinglePhaseHasItsLargestTapAtTheCentre)
{
    const TResamplingFilterCoefficients<short> table({&HannWindow, 1, 1, 4});
    // m runs -1, 0, 1, 2: tap 1 is the centre.
    const short* row = table.GetPhase(0);
    for (int j : {0, 2, 3})
        EXPECT_GT(row[1], row[j]);
    EXPECT_LE(row[0] + row[1] + row[2] + row[3], 32767);
}

TEST(TResamplingFilterCoefficients, FloatAndDoubleRowsHaveUnitGain)
{
    for (WindowFunction window : {&HannWindow, &HammingWindow, &BlackmanWindow, &RectangularWindow}) {
        // 160 phases with step 147 is the ratio of 48000 to 44100, both divided by 300.
        const TResamplingFilterCoefficients<double> wide({window, 160, 147, 16});
        const TResamplingFilterCoefficients<float> narrow({window, 160, 147, 16});
        for (int i = 0; i < 160; i += 7) {
            double wideSum = 0;
            double narrowSum = 0;
            for (int j = 0; j < 16; ++j) {
                wideSum += wide.GetPhase(i)[j];
                narrowSum += narrow.GetPhase(i)[j];
                // Multiplies by the reciprocal and narrows last; the comparison is exact, so
                // dividing by the sum instead could fail in the last bit.
                EXPECT_EQ(narrow.GetPhase(i)[j], static_cast<float>(Unnormalised(wide, i, j) * (1 / PhaseSum(wide, i))));
            }
            EXPECT_NEAR(wideSum, 1.0, 1e-12);
            EXPECT_NEAR(narrowSum, 1.0, 1e-5);
        }
    }
}

TEST(TResamplingFilterCoefficients, BlackmanUnitStepIsAnImpulse)
{
    const TResamplingFilterCoefficients<double> table({&BlackmanWindow, 1, 1, 8});
    // Here f is 4, so m is j - 3, and the sinc vanishes at whole m other than 0. Only tap 3
    // remains.
    for (int j = 0; j < 8; ++j)
        EXPECT_NEAR(table.GetPhase(0)[j], j == 3 ? 1.0 : 0.0, 1e-12) << j;
    EXPECT_NEAR(table.mPhaseSums[0], 1.0, 1e-12);
}

// The phase sums sit at the first 8-byte boundary behind the table: right
// behind an odd number of 16-bit or float taps they would be misaligned.
template <class T>
void ExpectLayoutAlignedAndInsideTheAllocation()
{
    struct Case {
        int phases, taps;
    };
    // Odd products force padding: 3 x 5 shorts take 30 bytes, so the sums start at offset 32.
    for (const Case& c : {Case{1, 2}, Case{3, 5}, Case{147, 120}, Case{7, 3}}) {
        const TResamplingFilterCoefficients<T> table({&HannWindow, c.phases, 5, c.taps});
        const uintptr_t buffer = reinterpret_cast<uintptr_t>(table.mBuffer);
        const uintptr_t start = reinterpret_cast<uintptr_t>(table.mTable);
        const uintptr_t sums = reinterpret_cast<uintptr_t>(table.mPhaseSums);
        EXPECT_EQ(start % 16, 0u);
        EXPECT_EQ(sums % alignof(double), 0u);
        EXPECT_GE(start, buffer);
        EXPECT_GE(sums, start + sizeof(T) * c.phases * c.taps);
        // Has to follow the size the constructor allocates. For 3 x 5 shorts it is 3 * (10 + 8 +
        // 4) + 128 = 194 bytes; alignment padding must fit within it.
        const size_t allocation = size_t(c.phases) * (sizeof(T) * c.taps + 8 + 2 * sizeof(T)) + 128;
        EXPECT_LE(sums + sizeof(double) * c.phases, buffer + allocation);
    }
}

TEST(TResamplingFilterCoefficients, LayoutIsAlignedAndInsideTheAllocation)
{
    ExpectLayoutAlignedAndInsideTheAllocation<short>();
    ExpectLayoutAlignedAndInsideTheAllocation<float>();
}

TEST(TResamplingFilterCoefficients, NoTapsGiveEmptyRowsAndZeroSums)
{
    // A negative tap count behaves like none.
    for (int taps : {0, -3}) {
        const TResamplingFilterCoefficients<float> table({&HannWindow, 3, 2, taps});
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(table.mPhaseSums[i], 0.0);
    }
    const TResamplingFilterCoefficients<short> none({&HannWindow, 0, 0, 8});
    EXPECT_NE(none.mTable, nullptr);
}

double ZeroWindow(double) { return 0; }

// A 16-bit table cannot take a gain of 1 / 0 into shorts and is refused; a
// float or double table is built, its sums 0.
TEST(TResamplingFilterCoefficients, PhaseSummingToZero)
{
    const CResamplingFilterSpec spec{&ZeroWindow, 2, 3, 4};
    // The constructor throws a plain int, caught here so that its value can be compared as well.
    try {
        const TResamplingFilterCoefficients<short> table(spec);
        ADD_FAILURE() << "built a 16-bit table without gain";
    } catch (int code) {
        EXPECT_EQ(code, kNoxResultInvalidArgument);
    }
    const TResamplingFilterCoefficients<float> narrow(spec);
    const TResamplingFilterCoefficients<double> wide(spec);
    // Only the sums are compared: by the formula, the taps would be 0 times infinity, which is not
    // a number.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(narrow.mPhaseSums[i], 0.0) << i;
        EXPECT_EQ(wide.mPhaseSums[i], 0.0) << i;
    }
}

TEST(TResamplingFilterCoefficients, SizeBeyondMemoryThrowsBadAlloc)
{
    // About 2^62 doubles need 2^65 bytes, more than 64 bits hold, so a wrapped size must not pass
    // as a small allocation.
    EXPECT_THROW(TResamplingFilterCoefficients<double>({&HannWindow, INT32_MAX, 1, INT32_MAX}), std::bad_alloc);
}

}  // namespace
