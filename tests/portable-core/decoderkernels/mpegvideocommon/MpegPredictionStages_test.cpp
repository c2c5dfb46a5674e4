// The prediction and window stages of the slice core: the interpolation
// modes and the average of two predictions on their numeric cases, the
// prediction set-up (dual-prime vectors, the reference window test, chroma
// vectors), the detail test on combs, ramps and flat blocks, and every
// stage's scalar and SIMD forms giving the same bytes on random input.
#include "portable-core/decoderkernels/mpegvideocommon/MpegBlockStages.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegKernelFormScalar.h"
#include "portable-core/decoderkernels/mpegvideocommon/TMpegPrediction.h"

#include "portable-core/base/NoxCpuFeatures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Prediction = TMpegPrediction<MpegKernelFormScalar>;
bool HasSse41() { return (NoxCpuInfo.featureFlags & NoxCpuSSE41) != 0; }

using PredictRows = void (*)(const uint8_t*, ptrdiff_t, ptrdiff_t, uint32_t, int16_t*, int, int);

// One row of eight predicted samples from a 2x9 patch (line 0, then the line below).
std::array<int16_t, 8> Row(PredictRows predict, uint32_t mode, const std::array<uint8_t, 9>& top,
                           const std::array<uint8_t, 9>& bottom)
{
    alignas(16) uint8_t patch[32] = {};
    std::memcpy(patch, top.data(), 9);
    std::memcpy(patch + 16, bottom.data(), 9);
    alignas(16) int16_t prediction[64] = {};
    predict(patch, 16, 16, mode, prediction, 1, 8);
    std::array<int16_t, 8> row;
    std::memcpy(row.data(), prediction, sizeof(row));
    return row;
}

TEST(MpegPredictionStages, InterpolationModesAndTheAverageOfTwoPredictions)
{
    std::vector<PredictRows> forms{MpegPredictRowsScalar};
    if (HasSse41())
        forms.push_back(MpegPredictRowsSse41);
    for (PredictRows predict : forms) {
        // Four-sample interpolation: 0,1 over 1,1 gives 1; 255,255 over 255,254 gives 255.
        EXPECT_EQ(Row(predict, 7, {0, 1}, {1, 1})[0], 1);
        EXPECT_EQ(Row(predict, 7, {255, 255}, {255, 254})[0], 255);
        // Horizontal (a + b + 1) >> 1, vertical (a + c + 1) >> 1, integer a.
        EXPECT_EQ(Row(predict, 6, {10, 13}, {0, 0})[0], 12);
        EXPECT_EQ(Row(predict, 5, {10, 0}, {13, 0})[0], 12);
        EXPECT_EQ(Row(predict, 4, {10, 99}, {77, 0})[0], 10);
    }
    // Two accumulated predictions: 255 and 0 give 128, 1 and 2 give 2.
    for (auto average : {MpegAveragePredictionScalar, HasSse41() ? MpegAveragePredictionSse41 : MpegAveragePredictionScalar}) {
        alignas(16) int16_t sums[64];
        for (int i = 0; i < 64; ++i)
            sums[i] = int16_t(i % 2 ? 255 + 0 : 1 + 2);
        average(sums);
        EXPECT_EQ(sums[1], 128);
        EXPECT_EQ(sums[0], 2);
    }
}

TEST(MpegPredictionStages, deriveDualPrimeVectors)
{
    MpegSliceView v{};
    int32_t pmv[4] = {5, 6, 0, 0};
    Prediction::Motion m{pmv, 0, {1, -1}, 2, 1};
    int32_t derived[2][2];
    // Frame picture, top field first: y' = 3; top from bottom (4, 0), bottom from top (9, 5).
    v.flags = MpegSliceFlags::kFramePicture | MpegSliceFlags::kTopFieldFirst | MpegSliceFlags::kStructureTop |
              MpegSliceFlags::kStructureBottom;
    Prediction::deriveDualPrimeVectors(v, m, derived);
    EXPECT_EQ(derived[0][0], 4);
    EXPECT_EQ(derived[0][1], 0);
    EXPECT_EQ(derived[1][0], 9);
    EXPECT_EQ(derived[1][1], 5);
    // Field pictures scale by 1: (4, 1) in a top field, (4, 3) in a bottom field.
    v.flags = MpegSliceFlags::kStructureTop;
    Prediction::deriveDualPrimeVectors(v, m, derived);
    EXPECT_EQ(derived[0][0], 4);
    EXPECT_EQ(derived[0][1], 1);
    v.flags = MpegSliceFlags::kStructureBottom;
    Prediction::deriveDualPrimeVectors(v, m, derived);
    EXPECT_EQ(derived[0][1], 3);
    // Rounding half away from zero.
    EXPECT_EQ(Prediction::Scale(-5, 3), -8);
    EXPECT_EQ(Prediction::Scale(-5, 1), -3);
    EXPECT_EQ(Prediction::Scale(5, 3), 8);
}

TEST(MpegPredictionStages, WindowTestAndChromaVectors)
{
    // A 4x3-macroblock picture of pitch 96: L = 96 x (48 - 15) - 16.
    const int32_t pitch = 96, L = pitch * (16 * 3 - 15) - 16;
    static const uint8_t reference[3][4096] = {};
    const uint8_t* planes[3] = {reference[0] + 64, reference[1] + 64, reference[2] + 64};
    Prediction::Geometry g{0, 0, pitch, pitch / 2, L, 1, 1};
    struct Case {
        int32_t origin, x;
        bool formed;
    };
    for (const Case c : {Case{L, 0, true}, Case{L, 2, false}, Case{0, -2, false}, Case{0, 0, true}}) {
        Prediction::Setup s{};
        g.lumaOrigin = c.origin;
        EXPECT_EQ(Prediction::FormHalf(s, g, planes, 0, 0, c.x, 0, 1, true), c.formed) << c.origin << " " << c.x;
        EXPECT_EQ(s.predictionPlan != 0, c.formed);
    }
    // 4:2:0 chroma from luma x: 3 gives 1 (half sample at 0.5), -3 gives -1 (offset -1, half: -0.5), -1 gives 0.
    g.lumaOrigin = 100;
    g.chromaOrigin = 50;
    struct Chroma {
        int32_t x;
        int32_t offset;
        uint32_t mode;
    };
    for (const Chroma c : {Chroma{3, 0, 6}, Chroma{-3, -1, 6}, Chroma{-1, 0, 4}}) {
        Prediction::Setup s{};
        ASSERT_TRUE(Prediction::FormHalf(s, g, planes, 0, 0, c.x, 0, 1, true));
        EXPECT_EQ(s.predictionSources[0][1] - planes[1], 50 + c.offset) << c.x;
        EXPECT_EQ((s.predictionPlan >> 8) & 0xFu, c.mode) << c.x;
    }
    // Luma x = -1: the column to the left with the horizontal half-sample flag.
    Prediction::Setup s{};
    ASSERT_TRUE(Prediction::FormHalf(s, g, planes, 0, 0, -1, 0, 1, true));
    EXPECT_EQ(s.predictionSources[0][0] - planes[0], 99);
    EXPECT_EQ(s.predictionPlan & 0xFu, 6u);
}

TEST(MpegPredictionStages, DetailTestFindsRampsAndFineCombsNeverFlatBlocks)
{
    using Detail = bool (*)(const int16_t*, const int16_t*, const float*);
    std::vector<Detail> forms{MpegDetailTestScalar};
    if (HasSse41())
        forms.push_back(MpegDetailTestSse41);
    alignas(16) int16_t zero[64] = {};
    alignas(16) int16_t comb[64], ramp[64], flat[64];
    for (int i = 0; i < 64; ++i) {
        comb[i] = int16_t((i / 8) % 2 ? 90 : 40);
        ramp[i] = int16_t(10 * (i / 8));
        flat[i] = 77;
    }
    alignas(16) const float above[4] = {0.3f, 0.3f, 0.3f, 0.3f};
    alignas(16) const float below[4] = {0.2f, 0.2f, 0.2f, 0.2f};
    for (Detail detail : forms) {
        // A comb has A = 4 E: it passes only below a ratio of 0.25; a ramp (A = 0) always; flat never.
        EXPECT_FALSE(detail(comb, zero, above));
        EXPECT_TRUE(detail(comb, zero, below));
        EXPECT_TRUE(detail(ramp, zero, above));
        EXPECT_FALSE(detail(flat, zero, below));
    }
}

TEST(MpegPredictionStages, FormsGiveTheSameBytesOnRandomInput)
{
    if (!HasSse41())
        GTEST_SKIP() << "the processor has no SSE4.1";
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    alignas(16) uint8_t lines[64 * 20];
    for (uint8_t& b : lines)
        b = uint8_t(byte(random));
    for (uint32_t mode = 4; mode <= 7; ++mode)
        for (const int layout : {0, 1}) {
            alignas(16) int16_t a[64], b[64];
            for (int i = 0; i < 64; ++i)
                a[i] = b[i] = int16_t(byte(random));
            const int rows = layout ? 8 : 4, step = layout ? 8 : 16;
            MpegPredictRowsScalar(lines + 3, 64, 128, mode, a, rows, step);
            MpegPredictRowsSse41(lines + 3, 64, 128, mode, b, rows, step);
            EXPECT_EQ(std::memcmp(a, b, sizeof(a)), 0) << mode;
            MpegAveragePredictionScalar(a);
            MpegAveragePredictionSse41(b);
            EXPECT_EQ(std::memcmp(a, b, sizeof(a)), 0) << mode;
        }
    std::uniform_int_distribution<int> wide(-32768, 32767), small(-300, 300);
    for (int trial = 0; trial < 2000; ++trial) {
        alignas(16) int16_t residual[64], prediction[64];
        const bool extreme = trial % 4 == 0;
        for (int i = 0; i < 64; ++i) {
            residual[i] = int16_t(extreme ? wide(random) : small(random));
            prediction[i] = int16_t(extreme ? wide(random) : byte(random));
        }
        alignas(16) float ratios[4];
        for (float& r : ratios)
            r = float(byte(random)) / 256.0f;
        ASSERT_EQ(MpegDetailTestScalar(residual, prediction, ratios), MpegDetailTestSse41(residual, prediction, ratios))
            << trial;
    }
    for (int trial = 0; trial < 200; ++trial) {
        const uint8_t* y = lines + byte(random);
        const uint8_t* cb = lines + 300 + byte(random);
        const uint8_t* cr = lines + 600 + byte(random);
        uint8_t a[16], b[16];
        MpegPackUyvyScalar(a, y, cb, cr);
        MpegPackUyvySse41(b, y, cb, cr);
        ASSERT_EQ(std::memcmp(a, b, 16), 0);
        MpegPackUyvyHalfWidthScalar(a, y, cb, cr);
        MpegPackUyvyHalfWidthSse41(b, y, cb, cr);
        ASSERT_EQ(std::memcmp(a, b, 16), 0);
        for (const int count : {4, 8, 16}) {
            uint8_t c[16] = {}, d[16] = {};
            if (count < 16) {
                MpegHalveRowsScalar(c, y, cb, count);
                MpegHalveRowsSse41(d, y, cb, count);
                ASSERT_EQ(std::memcmp(c, d, 16), 0) << count;
            }
            MpegFilterRowScalar(c, y, cb, cr, count);
            MpegFilterRowSse41(d, y, cb, cr, count);
            ASSERT_EQ(std::memcmp(c, d, 16), 0) << count;
        }
    }
}

}  // namespace
