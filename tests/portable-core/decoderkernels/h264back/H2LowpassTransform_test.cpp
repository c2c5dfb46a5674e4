/*
 * Checks the 8x8 inverse transform kernel against a plain 32-bit model built from a
 * one-dimensional pass run over rows, then over columns. Each test runs once per entry of
 * H2LowpassForms(), with a CPU feature override held for the whole test body so that the kernel
 * calls run under that form's flags. The model also reports whether a block stays in 16 bits, and
 * only such blocks are compared.
 */
#include "H2LowpassForms.h"

#include "portable-core/decoderkernels/h264back/H2_LOWPASSPRED.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

// The 8-point transform of the standard's equations in 32-bit arithmetic.
void Equations(const int32_t* d, int step, int32_t* out, int outStep)
{
    // Even inputs feed e0, e2, e4 and e6, odd ones the rest. The right shifts round down, so -7 >>
    // 1 is -4, and the order of passes can change the result.
    const int32_t e0 = d[0] + d[4 * step];
    const int32_t e1 = -d[3 * step] + d[5 * step] - d[7 * step] - (d[7 * step] >> 1);
    const int32_t e2 = d[0] - d[4 * step];
    const int32_t e3 = d[step] + d[7 * step] - d[3 * step] - (d[3 * step] >> 1);
    const int32_t e4 = (d[2 * step] >> 1) - d[6 * step];
    const int32_t e5 = -d[step] + d[7 * step] + d[5 * step] + (d[5 * step] >> 1);
    const int32_t e6 = d[2 * step] + (d[6 * step] >> 1);
    const int32_t e7 = d[3 * step] + d[5 * step] + d[step] + (d[step] >> 1);
    const int32_t f0 = e0 + e6, f1 = e1 + (e7 >> 2), f2 = e2 + e4, f3 = e3 + (e5 >> 2);
    const int32_t f4 = e2 - e4, f5 = (e3 >> 2) - e5, f6 = e0 - e6, f7 = e7 - (e1 >> 2);
    // With only d[1] = 4, e7 is 6, e3 is 4 and e5 is -4, which gives 6, 5, 3, 1, -1, -3, -5, -6.
    const int32_t g[8] = {f0 + f7, f2 + f5, f4 + f3, f6 + f1, f6 - f1, f4 - f3, f2 - f5, f0 - f7};
    for (int i = 0; i < 8; ++i)
        out[i * outStep] = g[i];
}

// Rows first, then columns; false when an intermediate leaves 16 bits.
bool Standard(const int16_t* in, int32_t* out)
{
    int32_t d[64];
    int32_t rows[64];
    for (int i = 0; i < 64; ++i)
        d[i] = in[i];
    for (int i = 0; i < 8; ++i)
        Equations(d + 8 * i, 1, rows + 8 * i, 1);
    // Step 8 walks down a column of the row results, so the same equations serve both passes.
    for (int j = 0; j < 8; ++j)
        Equations(rows + j, 8, out + j, 8);
    for (int i = 0; i < 64; ++i)
        if (rows[i] < -32768 || rows[i] > 32767 || out[i] < -32768 || out[i] > 32767)
            return false;
    return true;
}

class H2LowpassTransformTest : public testing::TestWithParam<H2LowpassForm> {};

TEST_P(H2LowpassTransformTest, ZerosAndDcBlocks)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    alignas(16) int16_t in[64] = {};
    alignas(16) int16_t out[64];
    const H2LowpassTransformParams params{out, in};
    // The fill keeps stale zeros in out from passing for a result.
    std::memset(out, 0x55, sizeof(out));
    VU_H2Lowpass_InverseTransform8x8(&params);
    for (int16_t value : out)
        EXPECT_EQ(value, 0);
    // A lone DC value passes both passes unchanged into all 64 outputs: 64 stays 64. The kernel's
    // output is therefore still unscaled, with no final rounding shift.
    for (int16_t dc : {1, -1, 64, -64, 255 * 64, -4096}) {
        in[0] = dc;
        VU_H2Lowpass_InverseTransform8x8(&params);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(out[i], dc) << "dc " << dc << ", value " << i;
    }
}

// Random blocks whose intermediates stay in 16 bits equal the equations, in
// place and out of place alike; a block whose row and column orders differ
// through the shifts gives the rows-first result.
TEST_P(H2LowpassTransformTest, RandomBlocksEqualTheStandardsEquations)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    std::mt19937 random(27108);
    int checked = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        alignas(16) int16_t in[64];
        const int range = trial % 4 == 0 ? 4096 : (trial % 4 == 1 ? 512 : 64);
        // The remainder is cast to int before the subtraction, since the generator's type is
        // unsigned; range 64 gives -64 to 64.
        for (int16_t& value : in)
            value = int16_t(int(random() % (2 * range + 1)) - range);
        // Every third trial keeps only the first two rows, so blocks with mostly zero rows are
        // covered too.
        if (trial % 3 == 0)
            for (int i = 16; i < 64; ++i)
                in[i] = 0;
        int32_t expected[64];
        if (!Standard(in, expected))
            continue;
        ++checked;
        alignas(16) int16_t out[64];
        const H2LowpassTransformParams apart{out, in};
        VU_H2Lowpass_InverseTransform8x8(&apart);
        alignas(16) int16_t inPlace[64];
        std::memcpy(inPlace, in, sizeof(in));
        const H2LowpassTransformParams same{inPlace, inPlace};
        VU_H2Lowpass_InverseTransform8x8(&same);
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(out[i], expected[i]) << "trial " << trial << ", value " << i;
            ASSERT_EQ(inPlace[i], out[i]) << "trial " << trial << ", value " << i;
        }
    }
    // One pass grows a value at most about 7.4 times, so the 2000 trials of range 64 reach roughly
    // 3500 and always fit. A count above 2000 thus needs blocks of the wider ranges as well.
    EXPECT_GT(checked, 2000);

    // Odd values at row 1, column 1: the rows-first and columns-first orders
    // round their shifts differently here.
    alignas(16) int16_t in[64] = {};
    in[9] = 3;
    in[11] = 5;
    in[25] = -7;
    int32_t rowsFirst[64];
    ASSERT_TRUE(Standard(in, rowsFirst));
    int16_t transposed[64];
    // Running the rows-first model on the transposed block does the columns first. The value at
    // index 25 moves to 11 and the other way round; the comparison below maps the results back
    // with the same index formula.
    for (int i = 0; i < 64; ++i)
        transposed[i] = in[(i % 8) * 8 + i / 8];
    int32_t columnsFirst[64];
    ASSERT_TRUE(Standard(transposed, columnsFirst));
    bool differ = false;
    for (int i = 0; i < 64; ++i)
        differ = differ || columnsFirst[(i % 8) * 8 + i / 8] != rowsFirst[i];
    // If both orders gave the same values, the last check could not tell which one the kernel
    // uses.
    ASSERT_TRUE(differ);
    alignas(16) int16_t out[64];
    const H2LowpassTransformParams params{out, in};
    VU_H2Lowpass_InverseTransform8x8(&params);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(out[i], rowsFirst[i]) << "value " << i;
}

INSTANTIATE_TEST_SUITE_P(Forms, H2LowpassTransformTest, testing::ValuesIn(H2LowpassForms()),
                         [](const testing::TestParamInfo<H2LowpassForm>& info) { return std::string(info.param.name); });

}  // namespace
