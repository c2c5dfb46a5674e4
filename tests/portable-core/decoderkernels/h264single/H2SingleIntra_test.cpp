// The intra layer on hand-made neighbourhoods: the plane and DC rules, the
// Intra_8x8 reference filtering at missing corners, the predicted-mode rule
// and the mode entries of macroblocks without modes of their own.
#include "portable-core/decoderkernels/h264common/H2CavlcMbLayer.h"
#include "portable-core/decoderkernels/h264common/H2IntraPrediction.h"
#include "portable-core/decoderkernels/h264common/H2KernelConfig.h"
#include "portable-core/decoderkernels/h264common/H2MbRecords.h"
#include "portable-core/decoderkernels/h264common/H2PixelSink.h"
#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"
#include "tests/support/decoderkernels/CKernelBitWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostIntraShuffleTable.h"
#include "tests/support/decoderkernels/h264host/CH2HostSyntaxWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Config = H2KernelConfig<H2KernelKind::CavlcI, H2PixelSink, H2ScalarOps>;
using Intra = H2IntraPrediction<Config>;

// A 48 x 48 plane with the block under test at (16, 16).
struct Plane {
    static constexpr int kStride = 48;
    // Zero-filled, and the plane test relies on it: the left column and the corner it never sets
    // count as 0. Copying a Plane copies its samples, so a prediction can run on a neighbourhood
    // of its own.
    std::vector<uint8_t> samples = std::vector<uint8_t>(kStride * kStride, 0);
    // Index 16 * 48 + 16 = 784 leaves 16 samples on every side, so At takes coordinates from -16
    // to 31; At(-1, -1) is index 735.
    uint8_t* Origin() { return samples.data() + 16 * kStride + 16; }
    uint8_t& At(int x, int y) { return Origin()[y * kStride + x]; }
};

// With the left column and the corner at 0 just the horizontal gradient remains: H = 255 * (1 +
// ... + 8) = 9180, b = (5 * 9180 + 32) >> 6 = 717, c = 0, a = 16 * 255 = 4080.
TEST(H2SingleIntra, Intra16x16PlaneOfTheWorkedExample)
{
    Plane plane;
    for (int x = 0; x < 16; ++x)
        plane.At(x, -1) = x < 8 ? 0 : 255;
    int16_t terms[16];
    Intra::H2PredictIntra16x16(plane.Origin(), Plane::kStride, 3, 0, nullptr, terms);
    // The value at (0, 0) before the shift, rounding included: 4080 - 7 * 717 + 16 = -923. Each
    // column adds 717: x = 2 gives 511 >> 5 = 15, x = 13 gives 8398 >> 5 = 262, clipped to 255.
    EXPECT_EQ(terms[0], -923);
    const int expected[16] = {0, 0, 15, 38, 60, 83, 105, 128, 150, 172, 195, 217, 240, 255, 255, 255};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(plane.At(x, y), expected[x]) << x << ", " << y;
}

TEST(H2SingleIntra, ChromaDcWithoutNeighboursIs128PlusResidual)
{
    Plane cb, cr;
    // The neighbours hold 77 as well, so a prediction that read them despite the missing flags
    // would start from 77 instead of 128.
    std::memset(cb.samples.data(), 77, cb.samples.size());
    std::memset(cr.samples.data(), 77, cr.samples.size());
    alignas(16) int16_t residual[384] = {};
    for (int i = 0; i < 64; ++i) {
        // Cb residuals start at 256, after the luma ones, and Cr at 320. The ramp from -32 to 31
        // differs at every position, so swapped rows and columns would show; the sums stay within
        // 96..159, clear of the clip.
        residual[256 + i] = int16_t(i - 32);
        // 128 + 200 = 328, so Cr checks the clip to 255.
        residual[320 + i] = int16_t(200);
    }
    Intra::H2PredictIntraChroma(cb.Origin(), cr.Origin(), Plane::kStride, Intra::kMbLeftMissing | Intra::kMbTopMissing,
                                residual);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(cb.At(x, y), 128 + 8 * y + x - 32);
            ASSERT_EQ(cr.At(x, y), 255);
        }
}

// Top and left available, top-left not: p'[0,-1] and p'[-1,0] use three
// times their own sample; without the top-right the row ends in p[7,-1].
TEST(H2SingleIntra, Intra8x8ReferencesAtMissingCorners)
{
    auto table = std::make_unique<H2IntraShuffleTable>();
    CH2HostIntraShuffleTable::Fill(*table);
    Plane plane;
    for (int i = -1; i < 16; ++i)
        plane.At(i, -1) = uint8_t(10 + 9 * (i + 1));
    for (int i = 0; i < 8; ++i)
        plane.At(-1, i) = uint8_t(200 - 11 * i);
    // Reads the plane no prediction writes to, so the expected values come from unfiltered
    // neighbours: 10, 19, 28 and so on from the corner rightwards, 200, 189 and so on down the
    // left.
    auto p = [&](int x, int y) { return int(plane.At(x, y)); };
    // Vertical, top-left missing, top-right present.
    uint8_t bytes[4] = {uint8_t(0 | Intra::kBlockTopLeftMissing), 0, 0, 0};
    Plane vertical = plane;
    Intra::H2PredictIntra8x8(vertical.Origin(), Plane::kStride, bytes, nullptr, *table, false);
    // (3 * 19 + 28 + 2) >> 2 = 21; using the corner sample 10 would give 19.
    EXPECT_EQ(vertical.At(0, 5), (3 * p(0, -1) + p(1, -1) + 2) >> 2);
    EXPECT_EQ(vertical.At(7, 5), (p(6, -1) + 2 * p(7, -1) + p(8, -1) + 2) >> 2);
    // Horizontal, top-left missing.
    bytes[0] = uint8_t(1 | Intra::kBlockTopLeftMissing);
    Plane horizontal = plane;
    Intra::H2PredictIntra8x8(horizontal.Origin(), Plane::kStride, bytes, nullptr, *table, false);
    // (3 * 200 + 189 + 2) >> 2 = 197, against 150 if the corner were used.
    EXPECT_EQ(horizontal.At(4, 0), (3 * p(-1, 0) + p(-1, 1) + 2) >> 2);
    EXPECT_EQ(horizontal.At(4, 7), (p(-1, 6) + 3 * p(-1, 7) + 2) >> 2);
    // Vertical without the top-right.
    bytes[0] = uint8_t(0 | Intra::kBlockTopRightMissing);
    Plane noTopRight = plane;
    Intra::H2PredictIntra8x8(noTopRight.Origin(), Plane::kStride, bytes, nullptr, *table, false);
    // (73 + 3 * 82 + 2) >> 2 = 80; reading p[8,-1] = 91, which the plane does hold, would give 82.
    EXPECT_EQ(noTopRight.At(7, 0), (p(6, -1) + 3 * p(7, -1) + 2) >> 2);
    EXPECT_EQ(noTopRight.At(0, 0), (p(-1, -1) + 2 * p(0, -1) + p(1, -1) + 2) >> 2);
}

TEST(H2SingleIntra, PredictedModeIsTwoBesideAMissingNeighbour)
{
    using MbLayer = H2CavlcMbLayer<Config>;
    const CH2HostDecodeTables tables;
    const struct {
        uint8_t left, top, predicted;
    } cases[] = {{0x40, 5, 2}, {3, 0x40, 2}, {0x40, 0x40, 2}, {2, 0, 0}, {7, 4, 4}};
    // 0x40 marks a missing neighbour and forces mode 2; otherwise the smaller mode wins, as 4 from
    // 7 and 4. A plain minimum would fail the first case with 5.
    for (const auto& c : cases) {
        // I_NxN, prev_intra4x4_pred_mode_flag 1 for every block, chroma DC, cbp 0.
        CKernelBitWriter bits;
        CH2HostSyntaxWriter out(bits);
        // The macroblock takes 1 + 16 + 1 + 5 = 23 bits. With cbp 0 neither mb_qp_delta nor
        // residual data follows.
        out.Ue(0);
        for (int i = 0; i < 16; ++i)
            out.Flag(true);
        out.Ue(0);
        out.Ue(3);  // intra codeNum 3: coded_block_pattern 0
        bits.PutBits(0, 32);
        uint8_t top[8] = {c.top, c.top, c.top, c.top, c.top};
        uint8_t left[4] = {c.left, c.left, c.left, c.left};
        MbLayer::Reader reader(bits.Bytes().data(), 0, int32_t(bits.Bytes().size() * 8));
        MbLayer::Macroblock mb;
        ASSERT_TRUE(MbLayer::ParseIntra(reader, tables.Tables(), 0, 0, top, left, mb));
        // Block 0 is the one that has both its left and top neighbour outside the macroblock, so
        // its mode depends on the given entries alone.
        EXPECT_EQ(mb.blockBytes[0] & 15, c.predicted) << int(c.left) << " " << int(c.top);
        EXPECT_EQ(mb.pattern, 0u);
        EXPECT_EQ((mb.mbByte & Intra::kMbLeftMissing) != 0, (c.left & 0x40) != 0);
    }
}

TEST(H2SingleIntra, ModeEntriesOfMacroblocksWithoutModes)
{
    using Records = H2MbRecords<Config>;
    const uint32_t inter = kH2MbPart0Coded | kH2MbPart0L0 | kH2MbFullHeight | kH2MbFullWidth;
    const uint32_t intra16x16 = kH2MbIntra | kH2MbIntra16x16Mark;
    const struct {
        uint32_t word, flags;
        uint8_t after;
    } cases[] = {{inter, 0, 7}, {inter, kH2FlagInterModeDc, 2}, {intra16x16, 0, 2}, {kH2MbIntra | kH2MbIntraNxN, 0, 7}};
    for (const auto& c : cases) {
        uint8_t top[4] = {7, 7, 7, 7}, left[4] = {7, 7, 7, 7};
        // The entries start at 7, so an expected 7 means they keep their value, and 2 that they
        // were replaced by DC.
        Records::H2UpdateIntraModeEntries(c.word, c.flags, top, left);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(top[i], c.after) << std::hex << c.word;
            EXPECT_EQ(left[i], c.after) << std::hex << c.word;
        }
    }
}

}  // namespace
