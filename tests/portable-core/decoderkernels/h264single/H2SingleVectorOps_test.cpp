// The SSE4.1 form of the sample arithmetic gives the scalar form's bytes on
// random data, wrap-around and saturation included. This file is built for
// SSE4.1; its tests skip on a processor without it.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/h264common/H2KernelConfig.h"
#include "portable-core/decoderkernels/h264common/H2PixelSink.h"
#include "portable-core/decoderkernels/h264common/H2Reconstruction.h"
#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"
#include "portable-core/decoderkernels/h264common/H2Sse41Ops.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostIntraShuffleTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

// Each test gives the same input to H2ScalarOps and H2Sse41Ops and compares the output bytes, the
// scalar result being the expected one. Most operations work in place, hence the pairs of arrays a
// and b.
class H2SingleVectorOps : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so no SSE4.1 instruction is reached on
        // a processor that lacks it.
        if ((NoxGetCpuFeatureFlags() & NoxCpuSSE41) == 0)
            GTEST_SKIP() << "no SSE4.1";
    }
    // The fixture is built anew for each test, so each one starts from the same seed and its data
    // does not depend on which tests ran before.
    std::mt19937 mRandom{5};
    // Keeps the low 16 bits, so the full range from -32768 to 32767 can occur.
    int16_t Any16() { return int16_t(mRandom()); }
};

TEST_F(H2SingleVectorOps, DequantisationMatchesOnBothPaths)
{
    for (int round = 0; round < 2000; ++round) {
        // Odd rounds take scales between -200000 and 199999, which need the wide path; even rounds
        // stay within int16.
        const bool wide = round & 1;
        alignas(16) int16_t a[64], b[64];
        int32_t scale[64];
        for (int i = 0; i < 64; ++i) {
            a[i] = b[i] = Any16();
            scale[i] = wide ? int32_t(mRandom() % 400000) - 200000 : Any16();
        }
        // Bias and shift are drawn independently, so the match must not rely on the bias being
        // half the divisor.
        const int shift = int(mRandom() % 7);
        const int32_t bias = int32_t(mRandom() % 64);
        H2ScalarOps::DequantPair(a, scale, bias, shift, wide);
        H2Sse41Ops::DequantPair(b, scale, bias, shift, wide);
        // 64 bytes are the 32 coefficients of two 4x4 blocks.
        ASSERT_EQ(0, std::memcmp(a, b, 64)) << "pair, round " << round;
        // Runs on what the pair call left behind, with the same scales; 128 bytes are all 64
        // coefficients.
        H2ScalarOps::Dequant8x8(a, scale, bias, shift, wide);
        H2Sse41Ops::Dequant8x8(b, scale, bias, shift, wide);
        ASSERT_EQ(0, std::memcmp(a, b, 128)) << "8x8, round " << round;
    }
}

TEST_F(H2SingleVectorOps, InverseTransformsMatchWithWrapAround)
{
    for (int round = 0; round < 2000; ++round) {
        // Small values most of the time, full-range ones (16-bit wrap) sometimes.
        const bool full = round % 4 == 0;
        alignas(16) int16_t a[64], b[64];
        for (int i = 0; i < 64; ++i)
            a[i] = b[i] = full ? Any16() : int16_t(int(mRandom() % 2001) - 1000);
        H2ScalarOps::InverseTransformPair(a);
        H2Sse41Ops::InverseTransformPair(b);
        ASSERT_EQ(0, std::memcmp(a, b, 64)) << "pair, round " << round;
        // Drawn again so that the 8x8 transform gets the range chosen for this round and not the
        // output of the pair transform.
        for (int i = 0; i < 64; ++i)
            a[i] = b[i] = full ? Any16() : int16_t(int(mRandom() % 2001) - 1000);
        H2ScalarOps::InverseTransform8x8(a);
        H2Sse41Ops::InverseTransform8x8(b);
        ASSERT_EQ(0, std::memcmp(a, b, 128)) << "8x8, round " << round;
    }
}

TEST_F(H2SingleVectorOps, ResidualStoresMatch)
{
    for (int round = 0; round < 500; ++round) {
        uint8_t pred[64], a[8 * 16] = {}, b[8 * 16] = {};
        int16_t res[64];
        for (int i = 0; i < 64; ++i) {
            pred[i] = uint8_t(mRandom());
            // Small residuals of -300 to 300 already cross both 0 and 255; each third round uses
            // the full range.
            res[i] = round % 3 == 0 ? Any16() : int16_t(int(mRandom() % 601) - 300);
        }
        // The full 16-byte rows are compared, so at width 4 a store that writes past its columns
        // is noticed. Width 8 then overwrites the same rows.
        for (int w : {4, 8}) {
            H2ScalarOps::StoreBlock(a, 16, pred, 8, res, 8, w, 8);
            H2Sse41Ops::StoreBlock(b, 16, pred, 8, res, 8, w, 8);
            ASSERT_EQ(0, std::memcmp(a, b, sizeof a)) << "width " << w;
        }
    }
}

// The luma DC transform with its scale (full-range values for the 16-bit
// wrap and the saturation, every shift of both scale ranges), and plane
// prediction rows of both sizes (sums past 16 bits, below 0 and above 255).
TEST_F(H2SingleVectorOps, LumaDcAndPlaneRowsMatch)
{
    for (int round = 0; round < 2000; ++round) {
        alignas(16) int16_t a[16], b[16];
        for (int i = 0; i < 16; ++i)
            a[i] = b[i] = round % 4 == 0 ? Any16() : int16_t(int(mRandom() % 801) - 400);
        const bool low = round & 1;
        // 6375 is 255 x 25, the largest weight times the largest 4x4 norm. The other range goes
        // far past int16, so the product needs 32 bits.
        const int32_t scale = int32_t(mRandom() % (low ? 6376 : 400000));
        // In both ranges the bias is half of 1 << shift: 32 for a shift of 6, and 4 for a shift of
        // 3.
        const int32_t bias = low ? 32 : 4;
        const int shift = low ? 6 : 3;
        H2ScalarOps::LumaDcTransform(a, scale, bias, shift);
        H2Sse41Ops::LumaDcTransform(b, scale, bias, shift);
        ASSERT_EQ(0, std::memcmp(a, b, sizeof a)) << "luma DC, round " << round;

        // One term per column, mostly -4000 to 8000, to which each row adds a multiple of c.
        int16_t terms[16];
        for (int16_t& t : terms)
            t = round % 3 == 0 ? Any16() : int16_t(int(mRandom() % 12001) - 4000);
        const int16_t c = round % 5 == 0 ? Any16() : int16_t(int(mRandom() % 2001) - 1000);
        for (int size : {8, 16}) {
            uint8_t expected[256], actual[256];
            H2ScalarOps::PlaneRows(terms, c, size, expected);
            H2Sse41Ops::PlaneRows(terms, c, size, actual);
            // Only size * size bytes are written, 64 of the 256 at size 8; the rest is
            // uninitialised and must stay out of the comparison.
            ASSERT_EQ(0, std::memcmp(expected, actual, size_t(size * size))) << "plane " << size << ", round " << round;
        }
    }
}

TEST_F(H2SingleVectorOps, DirectionalTapsMatchWithAndWithoutShuffles)
{
    auto table = std::make_unique<H2IntraShuffleTable>();
    CH2HostIntraShuffleTable::Fill(*table);
    for (int round = 0; round < 200; ++round) {
        alignas(16) uint8_t r1[16], r2[16];
        for (int i = 0; i < 16; ++i) {
            r1[i] = uint8_t(mRandom());
            r2[i] = uint8_t(mRandom());
        }
        // Modes 3 to 8 are the directional ones that mix neighbouring samples diagonally;
        // vertical, horizontal and DC need no masks here.
        for (int mode = 3; mode <= 8; ++mode) {
            uint8_t expected[16], shuffled[16], selected[16];
            // Three masks per mode start at index 2, so mode 8 uses 17 to 19 and the 8x8 masks
            // follow from 20.
            const auto* masks4 = &table->mMasks[2 + 3 * (mode - 3)];
            H2ScalarOps::Directional4x4(r1, masks4, expected, false);
            // The last argument chooses between byte shuffles and the way without them; both must
            // give the scalar bytes.
            H2Sse41Ops::Directional4x4(r1, masks4, shuffled, true);
            H2Sse41Ops::Directional4x4(r1, masks4, selected, false);
            ASSERT_EQ(0, std::memcmp(expected, shuffled, 16)) << "4x4 mode " << mode;
            ASSERT_EQ(0, std::memcmp(expected, selected, 16)) << "4x4 mode " << mode;
            for (int g = 0; g < 4; ++g) {
                // Each 8x8 mode has four groups of six masks, and each group makes 16 bytes, two
                // rows of the block. Mode 4, group 1 starts at 20 + 24 + 6 = 50.
                const auto* masks8 = &table->mMasks[20 + 24 * (mode - 3) + 6 * g];
                H2ScalarOps::Directional8x8Rows(r1, r2, masks8, expected, false);
                H2Sse41Ops::Directional8x8Rows(r1, r2, masks8, shuffled, true);
                H2Sse41Ops::Directional8x8Rows(r1, r2, masks8, selected, false);
                ASSERT_EQ(0, std::memcmp(expected, shuffled, 16)) << "8x8 mode " << mode << " group " << g;
                ASSERT_EQ(0, std::memcmp(expected, selected, 16)) << "8x8 mode " << mode << " group " << g;
            }
        }
    }
}

TEST_F(H2SingleVectorOps, WholeResidualsMatchAtEveryQp)
{
    using Scalar = H2Reconstruction<H2KernelConfig<H2KernelKind::CavlcI, H2PixelSink, H2ScalarOps>>;
    using Vector = H2Reconstruction<H2KernelConfig<H2KernelKind::CavlcI, H2PixelSink, H2Sse41Ops>>;
    const CH2HostDecodeTables tables;
    auto slice = std::make_unique<H2SliceTables>();
    auto workA = std::make_unique<H2MbWork>(), workB = std::make_unique<H2MbWork>();
    for (int qp = 0; qp <= 51; ++qp)
        for (int round = 0; round < 30; ++round) {
            // Random scales up to 255 x 25 make both the 16-bit and the wide path run.
            for (auto& l : slice->mLevelScale4x4.mScale)
                for (auto& m : l)
                    for (auto& c : m)
                        for (auto& s : c)
                            s = int16_t(mRandom() % 6376);
            // Renews one 8x8 table per round. Both kernels read the same slice, so the comparison
            // holds whatever the other tables contain.
            for (auto& s : slice->mLevelScale8x8.mScale[round & 1][qp % 6][0])
                s = int16_t(mRandom() % 8000);
            alignas(16) H2MbResidual a, b;
            // 256 luma and 128 chroma coefficients; the 24 DC values below are 16 for luma and 8
            // for chroma.
            for (int i = 0; i < 384; ++i)
                a.mCoefficients.mValues[i] = int16_t(int(mRandom() % 41) - 20);
            for (int i = 0; i < 24; ++i)
                a.mDc.mValues[i] = int16_t(int(mRandom() % 41) - 20);
            b = a;
            // Any eight bits are allowed, so combinations that no real macroblock has, such as
            // 0x40 with 0x80, can occur and must still match.
            const uint32_t pattern = mRandom() & 0xFF;
            // Each kernel has its own work area, so neither can pick up intermediate values the
            // other left. The offsets -3 and 4 normally give the chroma components different QPs.
            Scalar::H2ReconstructResidual(a, pattern, round & 1, qp, -3, 4, tables.Tables(), *slice, *workA);
            Vector::H2ReconstructResidual(b, pattern, round & 1, qp, -3, 4, tables.Tables(), *slice, *workB);
            ASSERT_EQ(0, std::memcmp(&a, &b, sizeof a)) << "qp " << qp << " pattern " << pattern;
        }
}

TEST_F(H2SingleVectorOps, MotionVectorMediansMatch)
{
    // Full-range components, and some with equal or extreme values.
    const uint32_t extremes[] = {0x7FFF8000u, 0x80007FFFu, 0u, 0xFFFFFFFFu, 0x00010001u};
    // Each third round picks its three vectors from five values, so ties are frequent.
    for (int round = 0; round < 20000; ++round) {
        uint32_t v[3];
        for (uint32_t& x : v)
            x = round % 3 == 0 ? extremes[mRandom() % 5] : uint32_t(mRandom());
        ASSERT_EQ(H2ScalarOps::MedianMv(v[0], v[1], v[2]), H2Sse41Ops::MedianMv(v[0], v[1], v[2]))
            << std::hex << v[0] << " " << v[1] << " " << v[2];
    }
}

TEST_F(H2SingleVectorOps, PredictionPiecesMatchOnBothWeightPaths)
{
    for (int round = 0; round < 5000; ++round) {
        alignas(16) uint8_t s0[32], s1[32], a[32], b[32];
        for (int i = 0; i < 32; ++i) {
            s0[i] = uint8_t(mRandom());
            s1[i] = uint8_t(mRandom());
        }
        H2ScalarOps::AveragePiece(s0, s1, a);
        H2Sse41Ops::AveragePiece(s0, s1, b);
        ASSERT_EQ(0, std::memcmp(a, b, 32)) << "average, round " << round;

        H2BlockWeights w{};
        // Even rounds stay within -64 to 63, where the magnitudes add up to at most 128 and 255 *
        // 128 = 32640 still fits int16. So they take the 16-bit path, and only odd rounds can set
        // mWide.
        const int limit = round % 2 ? 128 : 64;
        for (int half = 0; half < 2; ++half) {
            w.mWeight0[half] = int16_t(int(mRandom() % (2 * limit)) - limit);
            w.mWeight1[half] = int16_t(int(mRandom() % (2 * limit)) - limit);
            w.mOffset[half] = int16_t(int(mRandom() % 1024) - 512);
            // The worst case for samples of 255: a sum of magnitudes of 129 gives 32895 and needs
            // 32 bits. One half that needs it sets the flag for both.
            w.mWide |= 255 * (std::abs(w.mWeight0[half]) + std::abs(w.mWeight1[half])) > 32767;
        }
        w.mShift = int(mRandom() % 8);
        H2ScalarOps::WeightPiece(s0, s1, a, w);
        H2Sse41Ops::WeightPiece(s0, s1, b, w);
        ASSERT_EQ(0, std::memcmp(a, b, 32)) << "weights, round " << round << " wide " << w.mWide;

        // The whole piece into a plane, each kind, with and without a
        // residual; list 1 without weights (P slices) among them.
        if (round % 4 == 0)
            w.mWeight1[0] = w.mWeight1[1] = 0;
        int16_t res[32];
        for (int16_t& r : res)
            r = round % 3 == 0 ? Any16() : int16_t(int(mRandom() % 601) - 300);
        // The kinds are consecutive constants, so the loop runs through each from fill to
        // weighted.
        for (int kind = H2ScalarOps::kPieceFill; kind <= H2ScalarOps::kPieceWeighted; ++kind)
            for (const int16_t* r : {static_cast<const int16_t*>(nullptr), static_cast<const int16_t*>(res)}) {
                // Four rows of 24 bytes. The piece starts at column 3, so the destination is
                // unaligned, and the whole plane is compared, so a stray write into the margins
                // counts as a difference.
                uint8_t planeA[4 * 24], planeB[4 * 24];
                std::memset(planeA, 7, sizeof planeA);
                std::memset(planeB, 7, sizeof planeB);
                // Each implementation prepares the weights in its own form, so the result of one
                // must not be passed to the other.
                H2ScalarOps::PredictPiece(kind, s0, s1, H2ScalarOps::PrepareWeights(w), r, planeA + 3, 24);
                H2Sse41Ops::PredictPiece(kind, s0, s1, H2Sse41Ops::PrepareWeights(w), r, planeB + 3, 24);
                ASSERT_EQ(0, std::memcmp(planeA, planeB, sizeof planeA))
                    << "piece kind " << kind << ", round " << round << ", residual " << (r != nullptr);
            }
    }
}

TEST_F(H2SingleVectorOps, IntegerBlockRowCopiesMatch)
{
    std::vector<uint8_t> plane(64 * 40);
    for (uint8_t& v : plane)
        v = uint8_t(mRandom());
    // Columns 3 and 17 make the source unaligned. Starting at row 5, the longest copy ends in row
    // 20 of 40.
    for (int rows : {4, 8, 16})
        for (int x : {0, 3, 17}) {
            // Room for 16 rows of 8 bytes and 8 more as a guard, all preset to 0xEE.
            uint8_t a[8 * 16 + 8], b[8 * 16 + 8];
            std::memset(a, 0xEE, sizeof a);
            std::memset(b, 0xEE, sizeof b);
            H2ScalarOps::CopyRows8(a, plane.data() + 64 * 5 + x, 64, rows);
            H2Sse41Ops::CopyRows8(b, plane.data() + 64 * 5 + x, 64, rows);
            ASSERT_EQ(0, std::memcmp(a, b, sizeof a)) << rows << " rows at column " << x;
            // Checks the copy against the source itself, since two equal results could both be
            // wrong: with 4 rows at column 3, a[31] is row 8, column 10 of the plane.
            EXPECT_EQ(plane[64 * (5 + rows - 1) + x + 7], a[8 * rows - 1]);
            // The byte right behind the last row must keep its preset value.
            EXPECT_EQ(0xEE, a[8 * rows]);
        }
}

TEST_F(H2SingleVectorOps, WeightsOfOneHundredNeedThe32BitPath)
{
    // Bi-predictive weights 100 and 100 on bright samples: 255 x 200 leaves
    // int16. In 16-bit lanes alone the sums wrap.
    alignas(16) uint8_t s0[32], s1[32], a[32], b[32];
    std::memset(s0, 250, 32);
    std::memset(s1, 240, 32);
    // In order: both weights for each half, the offsets, a shift of 7, and the wide flag.
    H2BlockWeights w{{100, 100}, {100, 100}, {0, 0}, 7, true};
    H2ScalarOps::WeightPiece(s0, s1, a, w);
    H2Sse41Ops::WeightPiece(s0, s1, b, w);
    EXPECT_EQ(0, std::memcmp(a, b, 32));
    // 25000 + 24000 = 49000, shifted by 7 is 382, plus 1 is 383, and halved is 191.
    EXPECT_EQ((((100 * 250 + 100 * 240) >> 7) + 1) >> 1, a[0]);
    // The same input with the flag cleared must go wrong, since 49000 does not fit a signed 16-bit
    // lane. This shows that the flag, and not luck, gives the match above. The scalar result in a
    // is still the reference.
    w.mWide = false;
    H2Sse41Ops::WeightPiece(s0, s1, b, w);
    EXPECT_NE(0, std::memcmp(a, b, 32));
}

TEST_F(H2SingleVectorOps, ColZeroBoundsMatch)
{
    alignas(16) const int16_t ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // Values on both sides of the bounds -1 and 1, with the extremes of int16, where taking an
    // absolute value of -32768 would wrap.
    const int16_t values[] = {-32768, -2, -1, 0, 1, 2, 32767};
    for (int round = 0; round < 20000; ++round) {
        uint32_t mv[4];
        // One component in each half; the casts through uint16_t keep a negative low half from
        // spreading into the high one.
        for (uint32_t& v : mv)
            v = (uint32_t(uint16_t(values[mRandom() % 7])) << 16) | uint16_t(values[mRandom() % 7]);
        ASSERT_EQ(H2ScalarOps::SmallVectors4(mv, ones), H2Sse41Ops::SmallVectors4(mv, ones)) << round;
    }
    // A bit is set when both components lie within -1 to 1. Vector 0 is (-1, 1) and vector 2 is
    // (1, -1), so bits 0 and 2 are set; the 2 in vector 1 and the -2 in vector 3 rule those out,
    // which gives 0x5.
    const uint32_t mv[4] = {0x0001FFFFu, 0x00020000u, 0xFFFF0001u, 0x0000FFFEu};
    EXPECT_EQ(0x5u, H2Sse41Ops::SmallVectors4(mv, ones));
}

}  // namespace
