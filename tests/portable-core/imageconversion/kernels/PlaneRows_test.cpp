#include "portable-core/imageconversion/kernels/PlaneRows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "portable-core/base/NoxCpuFeatures.h"
#include "tests/support/imageconversion/RowVariantsCheck.h"

namespace {

constexpr uint32_t kSSSE3Word = NoxCpuSSE2 | NoxCpuSSE3 | NoxCpuSSSE3 | NoxCpuSSE41;

TEST(PlaneRows, SelectionFollowsTheFeatureWord)
{
    EXPECT_EQ(SelectPlaneRow(0, kPlaneCopy), nullptr);
    EXPECT_EQ(SelectChecksumRow(0), kChecksumReferenceRow);
    EXPECT_STREQ(GetPlaneRowsVariantName(0, kPlaneSplit), "Reference");
    EXPECT_EQ(SelectPlaneRow(NoxCpuSSE2, kPlaneSplit), kPlaneRowsSSE2.rows[kPlaneSplit]);
    EXPECT_EQ(SelectPlaneRow(kSSSE3Word, kPlaneHalveUYVY), kPlaneRowsSSSE3.rows[kPlaneHalveUYVY]);
    // AVX2 without AVX is not offered.
    EXPECT_STREQ(GetPlaneRowsVariantName(kSSSE3Word | NoxCpuAVX2, kPlaneBlend), "SSSE3");
}

TEST(PlaneRows, EveryVariantEqualsTheReferenceAtEveryWidth)
{
    // The tiled kinds reach far past their row; they have their own check.
    CheckRowVariantsAgainstTheReference(kPlaneFromSwizzledUpper, SelectPlaneRow, kPlaneReferenceRows, RunPlaneRow,
                                        GetPlaneRowsVariantName);
}

// Rows out of tiles, of every width up to four groups of tile columns, into
// misaligned rows, with and without a later row fetched on the way.
TEST(PlaneRows, EveryTiledVariantEqualsTheReference)
{
    constexpr int32_t kMaxWidth = 1100;
    const size_t tiledBytes = 16384 * 5 + 64;
    std::vector<uint8_t> tiled(tiledBytes);
    std::mt19937 random(11);
    for (uint8_t& byte : tiled)
        byte = static_cast<uint8_t>(random());
    for (uint32_t word : GetRunnableKernelWords())
        for (int kind = kPlaneFromSwizzledUpper; kind <= kPlaneFromTileRow; ++kind)
            for (int32_t width = 0; width <= kMaxWidth; width += width < 200 ? 1 : 37)
                for (int offset : {0, 5}) {
                    std::vector<uint8_t> expected(kMaxWidth + 64, 0xA5), actual(expected);
                    PlaneRowArgs args;
                    args.s[0] = tiled.data() + offset;
                    // A later row fetched on the way, or none.
                    args.s[1] = width % 2 ? args.s[0] + 128 : nullptr;
                    args.width = width;
                    args.d[0] = expected.data() + offset;
                    kPlaneReferenceRows[kind](args, 0);
                    args.d[0] = actual.data() + offset;
                    args.stream = true;
                    RunPlaneRow(SelectPlaneRow(word, QVPlaneRowKind(kind)), QVPlaneRowKind(kind), args);
                    ASSERT_EQ(actual, expected) << word << " kind " << kind << " width " << width;
                }
    // A lower tile row's third column lies 4096 bytes on; an upper one's 12288.
    PlaneRowArgs args;
    std::vector<uint8_t> out(192);
    args.d[0] = out.data();
    args.width = 192;
    args.s[0] = tiled.data();
    kPlaneReferenceRows[kPlaneFromSwizzledLower](args, 0);
    EXPECT_EQ(out[128], tiled[4096]);
    kPlaneReferenceRows[kPlaneFromSwizzledUpper](args, 0);
    EXPECT_EQ(out[128], tiled[12288]);
}

// Bands into 64x16 tiles, bytes and chroma pairs: every row count of a tile
// row, widths up to a few tile columns, from misaligned rows of odd strides,
// into aligned and misaligned tiles with plain and non-temporal stores; the
// bytes around what the reference writes stay as they were.
TEST(PlaneRows, EveryBandVariantEqualsTheReference)
{
    constexpr int32_t kMaxWidth = 300;
    constexpr int64_t kStride = kMaxWidth + 64 + 3;
    const size_t tiledBytes = 1024 * (kMaxWidth / 64 + 1) + 64;
    std::vector<uint8_t> linear(2 * 16 * kStride);
    std::mt19937 random(17);
    for (uint8_t& byte : linear)
        byte = static_cast<uint8_t>(random());
    for (uint32_t word : GetRunnableKernelWords())
        for (QVPlaneRowKind kind : {kPlaneBandToTiles64x16, kPlaneBandInterleaveToTiles64x16})
            for (int32_t rows : {1, 2, 7, 15, 16})
                for (int32_t width = 0; width <= kMaxWidth; width += width < 130 ? 1 : 17)
                    for (int offset : {0, 5})
                        for (bool stream : {false, true}) {
                            const bool pairs = kind == kPlaneBandInterleaveToTiles64x16;
                            if (pairs && 2 * width > kMaxWidth)
                                continue;
                            std::vector<uint8_t> expected(tiledBytes, 0xA5), actual(expected);
                            PlaneRowArgs args;
                            args.s[0] = linear.data() + offset;
                            // The second rows interleaved at their own stride.
                            args.s[1] = linear.data() + 16 * kStride + 2 * offset;
                            args.stride[0] = kStride;
                            args.stride[1] = kStride - 1;
                            args.rows = rows;
                            args.width = width;
                            args.d[0] = expected.data() + offset;
                            kPlaneReferenceRows[kind](args, 0);
                            args.d[0] = actual.data() + offset;
                            args.stream = stream;
                            RunPlaneRow(SelectPlaneRow(word, kind), kind, args);
                            ASSERT_EQ(actual, expected) << GetPlaneRowsVariantName(word, kind) << " kind " << kind
                                                        << " rows " << rows << " width " << width;
                        }
    // Row 3 of a band is the tile's fourth line; byte 64 of a row and pair 32
    // start the next tile.
    std::vector<uint8_t> tiles(2048);
    const uint8_t* u = linear.data();
    const uint8_t* v = linear.data() + 1000;
    PlaneRowArgs args;
    args.s[0] = u;
    args.s[1] = v;
    args.stride[0] = 100;
    args.stride[1] = 90;
    args.rows = 4;
    args.width = 65;
    args.d[0] = tiles.data();
    kPlaneReferenceRows[kPlaneBandToTiles64x16](args, 0);
    EXPECT_EQ(tiles[192 + 1], u[300 + 1]);
    EXPECT_EQ(tiles[1024 + 192], u[300 + 64]);
    args.width = 33;
    kPlaneReferenceRows[kPlaneBandInterleaveToTiles64x16](args, 0);
    EXPECT_EQ(tiles[192 + 2], u[300 + 1]);
    EXPECT_EQ(tiles[192 + 3], v[270 + 1]);
    EXPECT_EQ(tiles[1024 + 64 + 1], v[90 + 32]);
}

// Tile pairs into linear rows, moved and deinterlaced: every row count of a
// tile, rows of their own strides (aligned, or not for non-temporal stores),
// from misaligned tiles, with and without the next tiles fetched ahead; the
// bytes between and after the rows stay as they were.
TEST(PlaneRows, EveryTilePairVariantEqualsTheReference)
{
    std::vector<uint8_t> tiles(2 * 2048 + 64), edges(2 * 128 + 64);
    std::mt19937 random(13);
    for (uint8_t& byte : tiles)
        byte = static_cast<uint8_t>(random());
    for (uint8_t& byte : edges)
        byte = static_cast<uint8_t>(random());
    struct Strides {
        int64_t first, second;
    };
    const Strides strideCases[] = {{128, 64}, {192, 80}, {200, 71}};
    for (uint32_t word : GetRunnableKernelWords())
        for (QVPlaneRowKind kind :
             {kPlaneFromTilePair, kPlaneSplitFromTilePair, kPlaneBlendFromTilePair, kPlaneBlendSplitFromTilePair})
            for (const Strides& strides : strideCases)
                for (int offset : {0, 5})
                    for (int32_t rows = 0; rows <= 32; ++rows) {
                        const bool split = kind == kPlaneSplitFromTilePair || kind == kPlaneBlendSplitFromTilePair;
                        const int64_t first = split ? strides.second + 16 : strides.first;
                        std::vector<uint8_t> expected[2] = {std::vector<uint8_t>(32 * first + 64, 0xA5),
                                                            std::vector<uint8_t>(32 * strides.second + 64, 0x5A)};
                        std::vector<uint8_t> actual[2] = {expected[0], expected[1]};
                        PlaneRowArgs args;
                        args.s[0] = tiles.data() + offset;
                        args.s[1] = tiles.data() + offset + 2048;
                        // The next tiles fetched ahead, or none.
                        args.s[2] = rows % 2 ? tiles.data() : nullptr;
                        // The rows beside the pair, read by the deinterlacing kinds.
                        args.s[3] = edges.data() + offset;
                        args.s[4] = edges.data() + 128 + 2 * offset;
                        args.width = rows;
                        args.stride[0] = first;
                        args.stride[1] = strides.second;
                        for (int i = 0; i < 2; ++i)
                            args.d[i] = expected[i].data() + offset;
                        kPlaneReferenceRows[kind](args, 0);
                        for (int i = 0; i < 2; ++i)
                            args.d[i] = actual[i].data() + offset;
                        args.stream = true;
                        RunPlaneRow(SelectPlaneRow(word, kind), kind, args);
                        ASSERT_EQ(actual[0], expected[0]) << word << " kind " << kind << " rows " << rows;
                        ASSERT_EQ(actual[1], expected[1]) << word << " kind " << kind << " rows " << rows;
                    }
    // Row 1 of a pair: the second row of each tile; split, its second pair's
    // bytes are the second outputs of each destination.
    std::vector<uint8_t> out(2 * 128), second(2 * 64);
    PlaneRowArgs args;
    args.s[0] = tiles.data();
    args.s[1] = tiles.data() + 2048;
    args.d[0] = out.data();
    args.width = 2;
    args.stride[0] = 128;
    kPlaneReferenceRows[kPlaneFromTilePair](args, 0);
    EXPECT_EQ(out[128], tiles[64]);
    EXPECT_EQ(out[128 + 64], tiles[2048 + 64]);
    args.d[1] = second.data();
    args.stride[0] = args.stride[1] = 64;
    kPlaneReferenceRows[kPlaneSplitFromTilePair](args, 0);
    EXPECT_EQ(out[1], tiles[2]);
    EXPECT_EQ(second[64 + 33], tiles[2048 + 64 + 3]);
    // Deinterlaced, row 0 blends with the row above the pair, the last row
    // with the row below it.
    uint8_t above[128] = {0, 255}, below[128] = {200};
    below[64] = 100;
    std::vector<uint8_t> pair(2 * 2048, 10);
    pair[64] = 20;
    pair[2048 + 64] = 50;
    args.s[0] = pair.data();
    args.s[1] = pair.data() + 2048;
    args.s[3] = above;
    args.s[4] = below;
    args.stride[0] = 128;
    kPlaneReferenceRows[kPlaneBlendFromTilePair](args, 0);
    EXPECT_EQ(out[0], 10);        // avg(avg(0, 20), 10)
    EXPECT_EQ(out[1], 72);        // avg(avg(255, 10), 10)
    EXPECT_EQ(out[128], 63);      // avg(avg(10, 200), 20)
    EXPECT_EQ(out[128 + 64], 53); // avg(avg(10, 100), 50)
}

// The reference against the rule written out, on a few rows.
TEST(PlaneRows, ReferenceRowsFollowTheirRules)
{
    const uint8_t s0[8] = {10, 20, 30, 41, 50, 60, 70, 81};
    const uint8_t s1[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const uint8_t s2[8] = {255, 255, 255, 255, 0, 0, 0, 0};
    struct Case {
        QVPlaneRowKind kind;
        int32_t width;
        std::vector<uint8_t> d0, d1;
    };
    const Case cases[] = {
        {kPlaneCopy, 3, {10, 20, 30}, {}},
        {kPlaneInterleave, 2, {10, 0, 20, 1}, {}},
        {kPlaneSplit, 3, {10, 30, 50}, {20, 41, 60}},
        {kPlaneAverage, 2, {5, 11}, {}},
        {kPlaneBlend, 2, {67, 70}, {}},  // avg(avg(10, 255), 0) = 67
        {kPlaneDouble, 5, {10, 10, 20, 20, 30}, {}},
        {kPlaneHalve1, 2, {15, 36}, {}},
        {kPlaneHalve2, 2, {20, 31}, {}},
        {kPlaneHalve4, 4, {30, 40, 50, 61}, {}},
        {kPlaneHalveUYVY, 4, {30, 31, 50, 71}, {}},
        {kPlaneHalveYUYV, 4, {20, 40, 60, 61}, {}},
        {kPlaneQuarter1, 2, {8, 19}, {}},  // avg(avg(30, 2), avg(41, 3)) = avg(16, 22) = 19
        {kPlaneQuarter2, 4, {11, 17, 33, 39}, {}},  // d0[3]: avg(avg(60, 5), avg(81, 7)) = avg(33, 44) = 39
        {kPlaneQuarterSplit2, 2, {11, 33}, {17, 39}},  // d1[1]: avg(avg(60, 5), avg(81, 7)) = avg(33, 44) = 39
        {kPlaneSwapPairs, 3, {20, 10, 41, 30, 60, 50}, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> d0(8, 0xEE), d1(8, 0xEE);
        PlaneRowArgs args;
        args.s[0] = s0;
        args.s[1] = s1;
        args.s[2] = s2;
        args.d[0] = d0.data();
        args.d[1] = d1.data();
        args.width = c.width;
        kPlaneReferenceRows[c.kind](args, 0);
        d0.resize(c.d0.size());
        EXPECT_EQ(d0, c.d0) << c.kind;
        if (!c.d1.empty()) {
            d1.resize(c.d1.size());
            EXPECT_EQ(d1, c.d1) << c.kind;
        }
    }
}

TEST(PlaneRows, ChecksumVariantsEqualTheReference)
{
    std::vector<uint8_t> row(4200);
    std::mt19937 random(3);
    for (uint8_t& byte : row)
        byte = static_cast<uint8_t>(random());
    EXPECT_EQ(kChecksumReferenceRow(std::vector<uint8_t>(16, 1).data(), 16, 0), 64u);
    for (uint32_t word : GetRunnableKernelWords())
        for (int32_t bytes : {0, 1, 15, 16, 17, 31, 32, 33, 1000, 4096, 4100})
            for (int offset : {0, 3})
                for (uint32_t h : {0u, 0x80000001u})
                    ASSERT_EQ(SelectChecksumRow(word)(row.data() + offset, bytes, h),
                              kChecksumReferenceRow(row.data() + offset, bytes, h))
                        << word << " " << bytes;
}

}  // namespace
