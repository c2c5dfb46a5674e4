/*
 * Runs the chroma motion-compensation kernels in every instruction-set form the processor offers
 * and compares their output with reference samples. CheckChroma carries the main sweep: it turns a
 * block position into a motion record, calls one kernel from the table, then checks the returned
 * pointer, the untouched bytes and both planes against the oracle. The other tests build their
 * records by hand, so their expected values rest on arithmetic written out in the test. Each test
 * installs its CPU feature override before it calls a kernel.
 */
#include "H2LowpassForms.h"
#include "H2LowpassOracle.h"
#include "H2LowpassTestPlane.h"
#include "tests/support/decoderkernels/h264single/H2LowpassFunctionTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kW = H2LowpassTestPlane::kWidth;
constexpr int kH = H2LowpassTestPlane::kHeight;

// The position may lie outside the plane, for example xInt = -15, in which case edge clamping
// supplies the samples.
struct ChromaBlock {
    int xInt;
    int yInt;
    int xFrac;  // as the record carries them; a kernel ignores the one it
    int yFrac;  // does not filter by
    int code;
};

// Rows per plane a chroma kernel writes: the copy kernels stop at 8.
int ChromaRows(int index, int code)
{
    // Code 3 gives 16 rows for the filtering kernels (2 << 3) but 8 for kernel 0.
    return index == 0 ? (code == 0 ? 2 : code == 1 ? 4 : 8) : 2 << code;
}

testing::AssertionResult CheckChroma(const H2LowpassTestPlane& cb, const H2LowpassTestPlane& cr, int set, int index,
                                     const ChromaBlock& block)
{
    const int rows = ChromaRows(index, block.code);
    // Bit 0 of the index selects horizontal filtering and bit 1 vertical, so 0 copies and 3 does
    // both.
    const bool horizontal = (index & 1) != 0;
    const bool vertical = (index & 2) != 0;
    const int windowWidth = horizontal ? 16 : 8;
    // The two-tap filter also reads the sample to the right, so 8 outputs need 9 columns. Vertical
    // filtering likewise needs one row below the block, which is why the last row offset is rows
    // rather than rows - 1.
    const int columns = horizontal ? 9 : 8;
    const H2LowpassEdgeFields fields = H2LowpassMakeEdgeFields(block.xInt, block.yInt, columns, 0,
                                                               vertical ? rows : rows - 1, false, windowWidth);
    if (set == 0 && fields.horizontal)
        return testing::AssertionFailure() << "the plain set clamps no columns";
    H2BackMotionRecord record{};
    record.mCbSrc = cb.Row(fields.pointerRow) + block.xInt;
    record.mCrSrc = cr.Row(fields.pointerRow) + block.xInt;
    // Fractions sit in bits 0 to 2 and 3 to 5 and the height code from bit 8; the edge and
    // vertical fields come ready-placed in fields.bits.
    record.mChromaWord = uint32_t(block.xFrac) | (uint32_t(block.yFrac) << 3) | (2u << 6) |
                         (uint32_t(block.code) << 8) | fields.bits;

    uint8_t out[512 + 16];
    std::memset(out, 0xEE, sizeof(out));
    uint8_t* end = kH2LowpassChroma[set][index](out, &record, H2LowpassTestPlane::kStride, uint32_t(index + 4 * set));
    if (end != out + 8 * rows)
        return testing::AssertionFailure() << "returned dst + " << (end - out) << ", not dst + " << 8 * rows;
    for (int i = 0; i < int(sizeof(out)); ++i) {
        // Cb starts at byte 0 and Cr at byte 256, each packed 8 bytes to a row. With 4 rows, only
        // bytes 0 to 31 and 256 to 287 may change.
        const bool written = (i < 8 * rows) || (i >= 256 && i < 256 + 8 * rows);
        if (!written && out[i] != 0xEE)
            return testing::AssertionFailure() << "wrote byte " << i << " outside the two blocks";
    }
    // The record keeps the random fraction even in a direction the kernel does not filter, while
    // the oracle gets 0, so a kernel that used it would fail.
    const int xFrac = horizontal ? block.xFrac : 0;
    const int yFrac = vertical ? block.yFrac : 0;
    for (int p = 0; p < 2; ++p)
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 8; ++c) {
                const int expected = H2OracleChroma(p == 0 ? cb : cr, block.xInt + c, block.yInt + r, xFrac, yFrac);
                const int got = out[256 * p + 8 * r + c];
                if (got != expected)
                    return testing::AssertionFailure() << (p == 0 ? "Cb" : "Cr") << " sample (" << r << ", " << c
                                                       << ") is " << got << ", the standard gives " << expected
                                                       << " (word 0x" << std::hex << record.mChromaWord << ")";
            }
    return testing::AssertionSuccess();
}

class H2LowpassChromaTest : public testing::TestWithParam<H2LowpassForm> {};

// Every kernel, height code and set on random planes at the vertical cases
// (v = 16, 15, -8, clamps part way, no clamping) and at both picture edges.
TEST_P(H2LowpassChromaTest, EveryKernelHeightAndSetGivesTheStandardsSamples)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    std::mt19937 random(27107);
    H2LowpassTestPlane cb;
    H2LowpassTestPlane cr;
    for (int set = 0; set < kH2LowpassSetCount; ++set) {
        cb.FillRandom(random);
        cr.FillRandom(random);
        for (int code = 0; code < 4; ++code)
            for (int index = 0; index < 4; ++index) {
                const int rows = ChromaRows(index, code);
                // The second entry is the last column that needs no clamping: a horizontal kernel
                // at kW - 9 reads up to kW - 1.
                std::vector<int> xs = {0, kW - ((index & 1) ? 9 : 8), int(random() % 16)};
                if (set != 0) {
                    // The window's last byte then falls on picture column 0: -15 + 15 for 16
                    // bytes, -7 + 7 for 8.
                    xs.push_back((index & 1) ? -15 : -7);
                    xs.push_back(-1 - int(random() % 7));
                    xs.push_back(kW - 1);
                    xs.push_back(kW - 2 - int(random() % 6));
                }
                // In the kH - rows - (0 to 2) entry, a vertical kernel reads one row past the
                // bottom at 0 and ends exactly on the last row at 1.
                const int ys[] = {0, -1, -16, -int(random() % 15) - 1, kH - 1, kH - rows - int(random() % 3),
                                  (kH - rows) / 2};
                for (int x : xs)
                    for (int y : ys)
                        for (int trial = 0; trial < 2; ++trial) {
                            // Braced initialisation evaluates left to right, so the fixed seed
                            // always yields the same fractions in the same order.
                            const ChromaBlock block{x, y, int(random() % 8), int(random() % 8), code};
                            ASSERT_TRUE(CheckChroma(cb, cr, set, index, block))
                                << kH2LowpassSetNames[set] << " set, kernel " << index << ", height code " << code
                                << ", block at (" << x << ", " << y << ")";
                        }
            }
    }
}

// The worked cases: quarter weights average four samples, kernel 3 with no
// horizontal fraction equals kernel 2, and the copies stop at 8 rows.
TEST_P(H2LowpassChromaTest, WorkedCases)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    std::mt19937 random(8);
    H2LowpassTestPlane cb;
    H2LowpassTestPlane cr;
    cb.FillRandom(random);
    cr.FillRandom(random);
    H2BackMotionRecord record{};
    record.mCbSrc = cb.Row(20) + 3;
    record.mCrSrc = cr.Row(20) + 3;
    // Both fractions are 4, so each weight is 4 * 4 = 16 of 64, and (16 * sum + 32) >> 6 reduces
    // to (sum + 2) >> 2. Height code 1 gives 4 rows.
    record.mChromaWord = 4u | (4u << 3) | (1u << 8) | (16u << 16);
    uint8_t out[512];
    VU_H2Lowpass_Chroma_HV(out, &record, H2LowpassTestPlane::kStride, 0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) {
            const uint8_t* a = cb.Row(20 + r) + 3 + c;
            EXPECT_EQ(out[8 * r + c], (a[0] + a[1] + a[H2LowpassTestPlane::kStride] + a[H2LowpassTestPlane::kStride + 1] + 2) >> 2);
        }

    uint8_t viaHv[512];
    uint8_t viaV[512];
    record.mChromaWord = (5u << 3) | (2u << 8) | (16u << 16);
    VU_H2Lowpass_Chroma_HV(viaHv, &record, H2LowpassTestPlane::kStride, 0);
    VU_H2Lowpass_Chroma_V(viaV, &record, H2LowpassTestPlane::kStride, 0);
    // Height code 2 gives 8 rows, hence 64 bytes in each plane.
    EXPECT_EQ(0, std::memcmp(viaHv, viaV, 64));
    EXPECT_EQ(0, std::memcmp(viaHv + 256, viaV + 256, 64));

    for (int set = 0; set < kH2LowpassSetCount; ++set) {
        std::memset(out, 0xEE, sizeof(out));
        // Code 3 asks for more rows than the copy writes. Column 7 is the last of the 8-byte
        // window, so the right edge replaces nothing and all sets must give the same bytes.
        record.mChromaWord = (3u << 8) | (16u << 16) | kH2BackInfoEdgeRight | (7u << 12);
        EXPECT_EQ(kH2LowpassChroma[set][0](out, &record, H2LowpassTestPlane::kStride, 0), out + 64);
        for (int p = 0; p < 2; ++p) {
            for (int r = 0; r < 8; ++r)
                EXPECT_EQ(0, std::memcmp(out + 256 * p + 8 * r, (p == 0 ? cb : cr).Row(20 + r) + 3, 8));
            // These bytes would hold rows 8 to 15 and must keep the fill value.
            for (int i = 64; i < 128; ++i)
                EXPECT_EQ(out[256 * p + i], 0xEE) << "byte " << i << " of plane " << p;
        }
    }
}

// Right edge at window column 3: columns 4 to 15 repeat column 3.
TEST_P(H2LowpassChromaTest, RightEdgeRepeatsTheEdgeColumn)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    std::mt19937 random(5);
    H2LowpassTestPlane cb;
    H2LowpassTestPlane cr;
    cb.FillRandom(random);
    cr.FillRandom(random);
    H2BackMotionRecord record{};
    record.mCbSrc = cb.Row(30) + 10;
    record.mCrSrc = cr.Row(30) + 10;
    record.mChromaWord = 3u | (16u << 16) | kH2BackInfoEdge | kH2BackInfoEdgeRight | (3u << 12);
    // Starts at 1 because the plain set clamps no columns.
    for (int set = 1; set < kH2LowpassSetCount; ++set) {
        uint8_t out[512];
        kH2LowpassChroma[set][1](out, &record, H2LowpassTestPlane::kStride, 0);
        for (int r = 0; r < 2; ++r) {
            const uint8_t* row = cb.Row(30 + r) + 10;
            // From column 3 on both taps read the same value, and (8 * row[3] + 4) >> 3 is row[3]
            // again.
            for (int c = 3; c < 8; ++c)
                EXPECT_EQ(out[8 * r + c], row[3]);
            // Column 2 is the last output that mixes two different columns, with weights 8 - 3 = 5
            // and 3.
            EXPECT_EQ(out[8 * r + 2], (5 * row[2] + 3 * row[3] + 4) >> 3);
        }
    }
}

// The form name becomes the test name suffix, so it must be unique and use only characters
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Forms, H2LowpassChromaTest, testing::ValuesIn(H2LowpassForms()),
                         [](const testing::TestParamInfo<H2LowpassForm>& info) { return std::string(info.param.name); });

}  // namespace
