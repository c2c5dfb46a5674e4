// The slice core's block stages: the inverse DCT on the numeric cases of its
// definition and under the IEEE Std 1180 accuracy procedure, in its scalar
// and SIMD forms; the forms give the same bytes on random and saturating
// blocks, and so do the stores with and without the luma overflow check.
#include "portable-core/decoderkernels/mpegvideocommon/MpegBlockStages.h"

#include "portable-core/base/NoxCpuFeatures.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegVideoLookupTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using Block = std::array<int16_t, 64>;
using Transform = void (*)(int16_t*, const MpegIdctOperands&);

// The constants with the rounder set 65536, 5120, 4096, 3072, 2048, 1024, 1024, 1024.
struct Constants {
    MpegIdctConstantValues values = MpegVideoLookupTables::IdctConstants();
    MpegIdctOperands operands{};
    Constants()
    {
        for (int r = 0; r < 8; ++r)
            operands.rowRounders[r] = values.rowRounders[r];
        operands.columnConstants[0] = values.tan1;
        operands.columnConstants[1] = values.tan2;
        operands.columnConstants[2] = values.tan3MinusOne;
        operands.columnConstants[3] = values.cos4MinusOne;
        for (int t = 0; t < 4; ++t)
            for (int v = 0; v < 4; ++v)
                operands.rowTables[t][v] = values.rowTables[t][v];
    }
};

const Constants& TheConstants()
{
    // Built on the first call and shared from then on; callers get a reference, so the operands
    // are not set up again for each block.
    static const Constants c;
    return c;
}

bool HasSse41() { return (NoxCpuInfo.featureFlags & NoxCpuSSE41) != 0; }

// The forms this processor can run.
std::vector<std::pair<std::string, Transform>> Forms()
{
    // The scalar form is always listed. The SSE4.1 form is added only when the processor reports
    // the feature, since running its instructions elsewhere would fault.
    std::vector<std::pair<std::string, Transform>> forms = {{"scalar", MpegInverseDctScalar}};
    if (HasSse41())
        forms.emplace_back("sse4.1", MpegInverseDctSse41);
    return forms;
}

Block Transformed(Transform transform, Block block)
{
    // The transform works in place, and a Block promises only the alignment of int16_t, so the
    // data goes through a 16-byte aligned copy. The block comes in by value, which leaves the
    // caller's input unchanged for the next form.
    alignas(16) int16_t data[64];
    std::copy(block.begin(), block.end(), data);
    transform(data, TheConstants().operands);
    std::copy(data, data + 64, block.begin());
    return block;
}

// The index is 8 * row + column in the coefficient block, so 8 is F(1,0) and 1 is F(0,1).
Block Single(int index, int16_t value)
{
    Block b{};
    b[size_t(index)] = value;
    return b;
}

TEST(MpegInverseDct, NumericCasesOfTheDefinition)
{
    for (const auto& [name, transform] : Forms()) {
        EXPECT_EQ(Transformed(transform, Block{}), Block{}) << name;
        Block expected;
        // A lone DC coefficient gives a flat block of an eighth of its value: 1024 / 8 = 128, 1064
        // / 8 = 133, and -2047 / 8 = -255.875, which rounds to -256.
        expected.fill(128);
        EXPECT_EQ(Transformed(transform, Single(0, 1024)), expected) << name;
        expected.fill(133);
        EXPECT_EQ(Transformed(transform, Single(0, 1064)), expected) << name;
        expected.fill(-256);
        EXPECT_EQ(Transformed(transform, Single(0, -2047)), expected) << name;

        // F(1,0) = 100: rows constant across; F(0,1) = 100: the same values from left to right.
        const int16_t vertical[8] = {17, 15, 10, 3, -3, -10, -15, -17};
        // The exact sample at x = 3 is 100 / 4 * 0.7071 * cos(7 pi / 16) = 3.45. The fixed-point
        // result is 4 in row 0 and 3 in the rows below, so row 0 has its own expected values.
        const int16_t row0[8] = {17, 15, 10, 4, -3, -10, -15, -17};
        const Block f10 = Transformed(transform, Single(8, 100));
        const Block f01 = Transformed(transform, Single(1, 100));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                EXPECT_EQ(f10[size_t(8 * y + x)], vertical[y]) << name << " F(1,0) at " << y << "," << x;
                EXPECT_EQ(f01[size_t(8 * y + x)], y == 0 ? row0[x] : vertical[x]) << name << " F(0,1) at " << y;
            }

        // Saturation instead of wrapping.
        Block full;
        full.fill(2047);
        const int16_t first[8] = {1023, -1024, 1023, -1024, 1023, -163, 970, 427};
        const Block high = Transformed(transform, full);
        full.fill(-2047);
        const Block low = Transformed(transform, full);
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(high[size_t(x)], first[x]) << name << " column " << x;
            // The saturation limits are not symmetric, so negating the input swaps 1023 and -1024
            // instead of only flipping the sign; values inside the limits do flip, as -163 becomes
            // 163.
            const int negated = first[x] == 1023 ? -1024 : first[x] == -1024 ? 1023 : -first[x];
            EXPECT_EQ(low[size_t(x)], negated) << name << " column " << x;
        }
    }
}

// The pseudo-random generator of IEEE Std 1180-1990: integers in [-low, high].
class CIeee1180Random {
public:
    // low is given as a magnitude. The mask keeps i at or below 0x7FFFFFFE, so the quotient stays
    // below 1 and the product below low + high + 1. With 256 and 255 the truncated product is 0 to
    // 511, and the result -256 to 255.
    int Next(int low, int high)
    {
        // The state is unsigned, so the multiplication wraps modulo 2^32, which the generator
        // relies on.
        mState = mState * 1103515245u + 12345u;
        const uint32_t i = mState & 0x7FFFFFFEu;
        double x = double(i) / double(0x7FFFFFFF);
        x *= double(low + high + 1);
        return int(x) - low;
    }

private:
    uint32_t mState = 1;
};

constexpr double kPi = 3.14159265358979323846;

// C(k) cos((2n + 1) k pi / 16).
double Basis(int n, int k)
{
    // Filled once on first use, because the reference transforms look up a cosine in their
    // innermost loops. The row is the sample position n, the column the frequency k.
    static const auto table = [] {
        std::array<double, 64> t{};
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
                t[size_t(8 * i + j)] = (j == 0 ? std::sqrt(0.5) : 1.0) * std::cos((2 * i + 1) * j * kPi / 16);
        return t;
    }();
    return table[size_t(8 * n + k)];
}

// F(v, u) = 1/4 C(u) C(v) sum f(y, x) cos((2x+1)u pi/16) cos((2y+1)v pi/16), and its inverse
// (Annex A), in double precision, separably.
void ForwardDct(const double in[64], double out[64])
{
    // Rows first, then columns, which takes 8 products per output and pass instead of 64 per
    // output. Each pass halves its sum, and together they make the factor 1/4.
    double rows[64];
    for (int y = 0; y < 8; ++y)
        for (int u = 0; u < 8; ++u) {
            double s = 0;
            for (int x = 0; x < 8; ++x)
                s += in[8 * y + x] * Basis(x, u);
            rows[8 * y + u] = s / 2;
        }
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v) {
            double s = 0;
            for (int y = 0; y < 8; ++y)
                s += rows[8 * y + u] * Basis(y, v);
            out[8 * v + u] = s / 2;
        }
}

// The same two passes as the forward transform, but summing over the frequencies u and v instead
// of the positions x and y. The result stays unrounded; the caller rounds and clips it.
void inverseDct(const double in[64], double out[64])
{
    double rows[64];
    for (int v = 0; v < 8; ++v)
        for (int x = 0; x < 8; ++x) {
            double s = 0;
            for (int u = 0; u < 8; ++u)
                s += in[8 * v + u] * Basis(x, u);
            rows[8 * v + x] = s / 2;
        }
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            double s = 0;
            for (int v = 0; v < 8; ++v)
                s += rows[8 * v + x] * Basis(y, v);
            out[8 * y + x] = s / 2;
        }
}

// Halves round upwards, for negative values too: 2.5 gives 3 and -1.5 gives -1. A plain cast would
// truncate towards zero.
int RoundClip(double v, int low, int high) { return std::clamp(int(std::floor(v + 0.5)), low, high); }

// peak is the largest absolute error of a single sample. The worstPosition values are the largest
// among the 64 block positions, while the overall values average over all positions and blocks.
struct Accuracy {
    int peak = 0;
    double worstPositionMse = 0, overallMse = 0, worstPositionMean = 0, overallMean = 0;
};

// Random pixels go through the double-precision forward DCT; the rounded coefficients then go
// through both the reference inverse and the tested transform, and the differences are gathered
// per position. A sign of -1 negates the pixels, so -256..255 becomes -255..256.
Accuracy Ieee1180(Transform transform, int low, int high, int sign)
{
    constexpr int kBlocks = 10000;
    // A new generator starts from the same state in each call, so every form is measured on the
    // same pixels for a given range and sign.
    CIeee1180Random random;
    double sum[64] = {}, squares[64] = {};
    Accuracy a;
    for (int b = 0; b < kBlocks; ++b) {
        double pixels[64], coefficients[64], reference[64];
        for (double& p : pixels)
            p = sign * random.Next(low, high);
        ForwardDct(pixels, coefficients);
        alignas(16) int16_t block[64];
        for (int i = 0; i < 64; ++i) {
            const int c = RoundClip(coefficients[i], -2048, 2047);
            // The rounded value is written back so that the reference inverse starts from the same
            // integers as the tested transform; otherwise the coefficient rounding would count as
            // an error of the transform.
            coefficients[i] = c;
            block[i] = int16_t(c);
        }
        inverseDct(coefficients, reference);
        transform(block, TheConstants().operands);
        for (int i = 0; i < 64; ++i) {
            // Both sides are clipped before the subtraction, so a difference outside the sample
            // range does not count: 258 against 256 is 255 against 255, an error of 0.
            const int e = std::clamp(int(block[i]), -256, 255) - RoundClip(reference[i], -256, 255);
            a.peak = std::max(a.peak, std::abs(e));
            sum[i] += e;
            squares[i] += e * e;
        }
    }
    double totalSum = 0, totalSquares = 0;
    for (int i = 0; i < 64; ++i) {
        a.worstPositionMse = std::max(a.worstPositionMse, squares[i] / kBlocks);
        // The absolute value is taken after summing, so errors of +1 and -1 cancel here but still
        // add 2 to the squares. The mean thus shows a bias, the squares the size of the errors.
        a.worstPositionMean = std::max(a.worstPositionMean, std::abs(sum[i]) / kBlocks);
        totalSum += sum[i];
        totalSquares += squares[i];
    }
    a.overallMse = totalSquares / (64.0 * kBlocks);
    a.overallMean = std::abs(totalSum) / (64.0 * kBlocks);
    return a;
}

TEST(MpegInverseDct, MeetsTheIeee1180Limits)
{
    const struct {
        int low, high;
    } ranges[] = {{256, 255}, {5, 5}, {300, 300}};
    for (const auto& [name, transform] : Forms())
        for (const auto& range : ranges)
            for (const int sign : {1, -1}) {
                const Accuracy a = Ieee1180(transform, range.low, range.high, sign);
                const std::string what = name + " range -" + std::to_string(range.low) + ".." +
                                         std::to_string(range.high) + (sign < 0 ? " negated" : "");
                // With 10000 blocks and errors of at most 1, the limit 0.06 allows 600 wrong
                // samples at one position, and 0.02 allows 12800 among all 640000.
                EXPECT_LE(a.peak, 1) << what;
                EXPECT_LE(a.worstPositionMse, 0.06) << what;
                EXPECT_LE(a.overallMse, 0.02) << what;
                EXPECT_LE(a.worstPositionMean, 0.015) << what;
                EXPECT_LE(a.overallMean, 0.0015) << what;
            }
}

TEST(MpegBlockStages, SimdFormsGiveTheScalarBytes)
{
    if (!HasSse41())
        GTEST_SKIP() << "the processor has no SSE4.1";
    // The fixed seed makes a failing round, whose number is printed, come back on the next run of
    // the same build.
    std::mt19937 random(69);
    std::uniform_int_distribution<int> any(-32768, 32767), coefficient(-2048, 2047), sample(0, 255);
    std::uniform_int_distribution<int> residual(-1024, 1023);
    for (int round = 0; round < 4000; ++round) {
        // Coefficient blocks from the decoder's range, and any 16-bit values (the passes saturate).
        Block in;
        // Odd rounds take any 16-bit values, multiples of 4 a full block of coefficients, and the
        // remaining even rounds a sparse block with about four zeros in five.
        for (int16_t& c : in)
            c = int16_t(round % 2 ? any(random) : round % 4 == 0 ? coefficient(random) : (random() % 5 ? 0 : coefficient(random)));
        ASSERT_EQ(Transformed(MpegInverseDctScalar, in), Transformed(MpegInverseDctSse41, in)) << round;

        alignas(16) int16_t res[64], pred[64];
        for (int i = 0; i < 64; ++i) {
            // The periods 3, 5 and 7 differ so that extreme residuals, a zero prediction and
            // random thresholds meet in changing combinations.
            res[i] = int16_t(round % 3 ? residual(random) : any(random));
            pred[i] = int16_t(round % 5 ? sample(random) : 0);
        }
        int16_t threshold[8];
        for (int16_t& t : threshold)
            t = round % 7 ? 255 : int16_t(any(random));
        // Destination rows 24 bytes apart; the bytes between rows stay as they were.
        std::array<uint8_t, 8 * 24> a, b;
        a.fill(0x5A);
        b.fill(0x5A);
        if (round % 2) {
            MpegReconstructBlockScalar(res, pred, a.data(), 24);
            MpegReconstructBlockSse41(res, pred, b.data(), 24);
        } else {
            // Both calls run as arguments of the comparison, so both destinations are written
            // before they are compared below, and the two overflow results must agree as well.
            ASSERT_EQ(MpegReconstructBlockCheckedScalar(res, pred, a.data(), 24, threshold),
                      MpegReconstructBlockCheckedSse41(res, pred, b.data(), 24, threshold))
                << round;
        }
        ASSERT_EQ(a, b) << round;
        // Only a needs checking against the fill value, since b has just been found equal to it.
        for (int y = 0; y < 8; ++y)
            for (int x = 8; x < 24; ++x)
                ASSERT_EQ(a[size_t(24 * y + x)], 0x5A);
    }
    alignas(16) int16_t cleared[64];
    // A nonzero fill, so that an element the clear left out would show.
    std::fill(cleared, cleared + 64, int16_t(7));
    MpegClearBlockSse41(cleared);
    EXPECT_TRUE(std::all_of(cleared, cleared + 64, [](int16_t v) { return v == 0; }));
}

TEST(MpegBlockStages, TheStoreClampsAndTheCheckFindsSamplesAboveTheThreshold)
{
    for (const bool simd : {false, true}) {
        // Passes over only the SSE4.1 turn, where a skip would end the whole test.
        if (simd && !HasSse41())
            continue;
        const auto checked = simd ? MpegReconstructBlockCheckedSse41 : MpegReconstructBlockCheckedScalar;
        alignas(16) int16_t res[64] = {}, pred[64] = {};
        int16_t threshold[8];
        std::fill(threshold, threshold + 8, int16_t(255));
        uint8_t out[64];
        // A sum of exactly 255 stays below; 256 and more is stored as 255 and found.
        res[27] = 255;
        // Sample 27 is row 3, column 3; everything else is 0, so this sample alone decides the
        // result. The comparison is strict: 255 is not above the threshold of 255.
        EXPECT_FALSE(checked(res, pred, out, 8, threshold));
        EXPECT_EQ(out[27], 255);
        res[27] = 200;
        pred[27] = 100;
        // 200 + 100 = 300 is above 255, though neither part is, so the check must look at the sum
        // before it is clamped.
        EXPECT_TRUE(checked(res, pred, out, 8, threshold));
        EXPECT_EQ(out[27], 255);
        // Negative sums clamp to 0 and raise nothing.
        res[27] = -1024;
        pred[27] = 0;
        EXPECT_FALSE(checked(res, pred, out, 8, threshold));
        EXPECT_EQ(out[27], 0);
    }
}

}  // namespace
