#include "H2LowpassForms.h"
#include "H2LowpassOracle.h"
#include "H2LowpassTestPlane.h"
#include "tests/support/decoderkernels/h264single/H2LowpassFunctionTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kW = H2LowpassTestPlane::kWidth;
constexpr int kH = H2LowpassTestPlane::kHeight;

// One luma block: integer position of G in output (0, 0), fraction, height
// code, and the vertical value to use where the block needs no clamping.
struct LumaBlock {
    int xInt;
    int yInt;
    int xFrac;
    int yFrac;
    int code;
    int unclampedV = 34;
};

// Builds the block's motion record as a producer would, runs the kernel and
// compares every output sample with the standard's equations; the rows
// after the block and the returned pointer are checked as well.
testing::AssertionResult CheckLuma(const H2LowpassTestPlane& plane, int set, const LumaBlock& block)
{
    const int rows = 4 << block.code;
    const int x0 = block.xFrac == 0 ? block.xInt : block.xInt - 2;
    const int windowWidth = block.xFrac == 0 ? 8 : 16;
    const int columns = block.xFrac == 0 ? 8 : 13;
    H2LowpassEdgeFields fields = H2LowpassMakeEdgeFields(x0, block.yInt, columns, 2, rows + 2, true, windowWidth);
    if (block.yInt - 2 >= 0 && block.yInt + rows + 2 <= kH - 1)
        fields.bits = (fields.bits & 0xFFFFu) | (uint32_t(uint16_t(int16_t(block.unclampedV))) << 16);
    if (set == 0 && fields.horizontal)
        return testing::AssertionFailure() << "the plain set clamps no columns";
    H2BackMotionRecord record{};
    record.mLumaSrc = plane.Row(fields.pointerRow) + x0;
    record.mLumaWord = uint32_t(block.xFrac) | (uint32_t(block.yFrac) << 3) | (1u << 6) |
                       (uint32_t(block.code) << 8) | fields.bits;

    uint8_t out[8 * 32 + 16];
    std::memset(out, 0xEE, sizeof(out));
    const int index = block.xFrac + 4 * block.yFrac;
    uint8_t* end = kH2LowpassLuma[set][index](out, &record, H2LowpassTestPlane::kStride, uint32_t(index + 16 * set));
    if (end != out + 8 * rows)
        return testing::AssertionFailure() << "returned dst + " << (end - out) << ", not dst + " << 8 * rows;
    for (int i = 8 * rows; i < int(sizeof(out)); ++i)
        if (out[i] != 0xEE)
            return testing::AssertionFailure() << "wrote byte " << i << " past the block";
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 8; ++c) {
            const int expected = H2OracleLuma(plane, block.xInt + c, block.yInt + r, block.xFrac, block.yFrac);
            if (out[8 * r + c] != expected)
                return testing::AssertionFailure()
                       << "sample (" << r << ", " << c << ") is " << int(out[8 * r + c]) << ", the standard gives "
                       << expected << " (word 0x" << std::hex << record.mLumaWord << ")";
        }
    return testing::AssertionSuccess();
}

// Block positions for one kernel: the vertical cases (top row at block row
// 0, top row 32 rows down, bottom row at block row 0, both unclamping values,
// and clamps part way), each at an unclamped column and, for the edge sets,
// at left and right picture edges.
std::vector<LumaBlock> LumaBlocks(int set, int xFrac, int yFrac, int code, std::mt19937& random)
{
    const int rows = 4 << code;
    const int mid = (kH - rows) / 2;
    std::vector<LumaBlock> blocks;
    const int inner = xFrac == 0 ? 0 : 2;
    std::vector<int> xs = {inner, kW - (xFrac == 0 ? 8 : 11), inner + int(random() % 8)};
    if (set != 0) {
        const int leftMost = xFrac == 0 ? -7 : -13;  // window start -7 or -15
        xs.push_back(leftMost);
        xs.push_back(-1 - int(random() % 7));
        xs.push_back(kW - 1);
        xs.push_back(kW - 3 - int(random() % 5));
    }
    for (int x : xs) {
        const int vCases[][2] = {
            {0, 34},                 // v = 32: block row 0 is the top row
            {-32, 34},               // v = 0: the top row is block row 32
            {1, 34},                 // v = 33
            {-int(random() % 30) - 1, 34},
            {kH - 1, 34},            // v = -16: the bottom row is block row 0
            {kH - 3 - rows + int(random() % 3), 34},
            {kH - 1 - int(random() % rows), 34},
            {mid, 34},               // no clamping
            {mid, -18 - rows},       // no clamping either
            {mid, 30000},
        };
        for (const auto& v : vCases)
            blocks.push_back({x, v[0], xFrac, yFrac, code, v[1]});
    }
    return blocks;
}

class H2LowpassLumaTest : public testing::TestWithParam<H2LowpassForm> {};

TEST_P(H2LowpassLumaTest, EveryPositionHeightAndSetGivesTheStandardsSamples)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    std::mt19937 random(27106);
    H2LowpassTestPlane plane;
    for (int set = 0; set < kH2LowpassSetCount; ++set) {
        plane.FillRandom(random);
        for (int code = 0; code < 4; ++code)
            for (int index = 0; index < 16; ++index)
                for (const LumaBlock& block : LumaBlocks(set, index & 3, index >> 2, code, random))
                    ASSERT_TRUE(CheckLuma(plane, set, block))
                        << kH2LowpassSetNames[set] << " set, index " << index << ", height code " << code
                        << ", block at (" << block.xInt << ", " << block.yInt << ")";
    }
}

// 0 and 255 placed so that rows and columns in step give the largest and
// smallest first-pass sums (10710 and -2550) and the largest centre sums.
TEST_P(H2LowpassLumaTest, ExtremeSumsGiveTheStandardsSamples)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    auto positive = [](int t) {
        const int m = ((t % 6) + 6) % 6;
        return m == 0 || m == 2 || m == 3 || m == 5;
    };
    H2LowpassTestPlane plane;
    plane.Fill([&](int x, int y) { return positive(x) == positive(y) ? 255 : 0; });
    int largest = 0;
    int smallest = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 2; x < kW - 3; ++x) {
            largest = std::max(largest, H2OracleB1(plane, x, y));
            smallest = std::min(smallest, H2OracleB1(plane, x, y));
        }
    ASSERT_EQ(largest, 10710);
    ASSERT_EQ(smallest, -2550);
    for (int set = 0; set < kH2LowpassSetCount; ++set)
        for (int code = 0; code < 4; ++code)
            for (int index = 0; index < 16; ++index)
                for (int x = 2; x < 8; ++x)
                    for (int y : {4, 5, 6, 7, 8, 9}) {
                        const LumaBlock block{x, y, index & 3, index >> 2, code};
                        ASSERT_TRUE(CheckLuma(plane, set, block)) << "index " << index << ", code " << code;
                    }
}

INSTANTIATE_TEST_SUITE_P(Forms, H2LowpassLumaTest, testing::ValuesIn(H2LowpassForms()),
                         [](const testing::TestParamInfo<H2LowpassForm>& info) { return std::string(info.param.name); });

class H2LowpassLumaFieldsTest : public testing::TestWithParam<H2LowpassForm> {};

// Edge fields that replace no byte (left edge at column 0; right edge at the
// window's last column) give the plain set's output.
TEST_P(H2LowpassLumaFieldsTest, EdgeSetsEqualThePlainSetWhereNothingIsClamped)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    std::mt19937 random(3);
    H2LowpassTestPlane plane;
    plane.FillRandom(random);
    for (int index = 0; index < 16; ++index) {
        const uint32_t lastColumn = (index & 3) == 0 ? 7 : 15;
        for (uint32_t fields : {0u, kH2BackInfoEdgeRight | (lastColumn << 12)}) {
            H2BackMotionRecord record{};
            record.mLumaSrc = plane.Row(20) + 4;
            record.mLumaWord = (2u << 8) | (34u << 16) | kH2BackInfoEdge | fields;
            uint8_t plain[128];
            uint8_t edge[128];
            kH2LowpassLuma[0][index](plain, &record, H2LowpassTestPlane::kStride, 0);
            for (int set = 1; set < kH2LowpassSetCount; ++set) {
                kH2LowpassLuma[set][index](edge, &record, H2LowpassTestPlane::kStride, 0);
                EXPECT_EQ(0, std::memcmp(plain, edge, sizeof(plain)))
                    << "index " << index << ", " << kH2LowpassSetNames[set] << " set, fields 0x" << std::hex << fields;
            }
        }
    }
}

// In the 8-byte window of the integer position, m = 9 on the left edge names
// column 1 (9 modulo 8) for every byte.
TEST_P(H2LowpassLumaFieldsTest, EdgeColumnIsTakenModuloTheWindowWidth)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    std::mt19937 random(9);
    H2LowpassTestPlane plane;
    plane.FillRandom(random);
    H2BackMotionRecord record{};
    record.mLumaSrc = plane.Row(10) + 3;
    record.mLumaWord = (34u << 16) | kH2BackInfoEdge | (9u << 12);
    for (int set = 1; set < kH2LowpassSetCount; ++set) {
        uint8_t out[32];
        kH2LowpassLuma[set][0](out, &record, H2LowpassTestPlane::kStride, 0);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 8; ++c)
                EXPECT_EQ(out[8 * r + c], plane.Row(10 + r)[3 + 1]) << kH2LowpassSetNames[set] << " set";
    }
}

// A luma kernel reads only its pointer and the height, edge and vertical
// fields of its word: the fractions, width code, edge flag, the chroma half of
// the record and the table index change nothing.
TEST_P(H2LowpassLumaFieldsTest, OtherFieldsLeaveTheOutputUnchanged)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    std::mt19937 random(11);
    H2LowpassTestPlane plane;
    plane.FillRandom(random);
    for (int set = 0; set < kH2LowpassSetCount; ++set)
        for (int index = 0; index < 16; ++index) {
            H2BackMotionRecord record{};
            record.mLumaSrc = plane.Row(12) + 2;
            record.mLumaWord = (1u << 8) | (34u << 16) | kH2BackInfoEdgeRight | (15u << 12);
            if ((index & 3) == 0)
                record.mLumaWord = (record.mLumaWord & ~(15u << 12)) | (7u << 12);
            uint8_t first[64];
            uint8_t second[64];
            kH2LowpassLuma[set][index](first, &record, H2LowpassTestPlane::kStride, 0);
            H2BackMotionRecord changed = record;
            changed.mLumaWord |= 0xFFu | kH2BackInfoEdge;
            changed.mCbSrc = plane.Row(1);
            changed.mCrSrc = plane.Row(2);
            changed.mChromaWord = 0xFFFFFFFFu;
            kH2LowpassLuma[set][index](second, &changed, H2LowpassTestPlane::kStride, 0xFFFFFFFFu);
            EXPECT_EQ(0, std::memcmp(first, second, sizeof(first))) << kH2LowpassSetNames[set] << " set, index " << index;
        }
}

INSTANTIATE_TEST_SUITE_P(Forms, H2LowpassLumaFieldsTest, testing::ValuesIn(H2LowpassForms()),
                         [](const testing::TestParamInfo<H2LowpassForm>& info) { return std::string(info.param.name); });

}  // namespace
