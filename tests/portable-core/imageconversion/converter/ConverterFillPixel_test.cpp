#include "portable-core/imageconversion/converter/ConverterFillPixel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "portable-core/imageconversion/ColorMatrixOperations.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"

namespace {

CColorSpec VideoRange601()
{
    CColorSpec spec;
    spec.mMatrix = 6;
    spec.mFullRange = 0;
    return spec;
}

TEST(ConverterFillPixel, OpaqueWhiteAndBlackInEachFamily)
{
    const float white[4] = {1, 1, 1, 1};
    const float black[4] = {0, 0, 0, 1};
    const CColorSpec::Matrix none = MakeColorAdjustmentMatrix(0, 0, 0);
    struct Case {
        int32_t format;
        const float* colour;
        uint64_t pattern;
    };
    const Case cases[] = {
        // Y 235, U and V 128; the fourth value (no plane holds it) is
        // clamped like the others.
        {k420Planar, white, 0xEB8080EB},
        {k420Planar, black, 0xEB808010},  // Y 16
        {kBGRA, white, 0xFFFFFFFF},
        {kBGRA, black, 0xFF000000},      // B, G, R 0 and alpha 255
        {kARGB, black, 0x000000FF},      // alpha first in memory
        {k422UYVY, white, 0xEB80EB80},   // U, Y, V, Y
        {k422YUYV, black, 0x80108010},   // Y, U, Y, V
        {k420SemiPlanarUV, white, 0xEB8080EB},
    };
    for (const Case& c : cases) {
        float values[4];
        ComputeFillPixel(values, {c.format, kComponentOrderNormal}, c.colour, VideoRange601(), none, true);
        EXPECT_EQ(PackFillPattern(values, GetBitsPerComponent(c.format, 0)) & 0xFFFFFFFF, c.pattern)
            << "format " << c.format;
    }
}

TEST(ConverterFillPixel, VideoRangeClampsEveryComponent)
{
    // Saturated red in video range: Cr would exceed 235 and is held there.
    const float red[4] = {1, 0, 0, 1};
    float values[4];
    ComputeFillPixel(values, {k444Planar, kComponentOrderNormal}, red, VideoRange601(),
                     MakeColorAdjustmentMatrix(0, 0, 0), true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(values[i], 16.0f);
        EXPECT_LE(values[i], 235.0f);
    }
    EXPECT_EQ(values[2], 235.0f);
    ComputeFillPixel(values, {k444Planar, kComponentOrderNormal}, red, VideoRange601(),
                     MakeColorAdjustmentMatrix(0, 0, 0), false);
    EXPECT_NEAR(values[2], 240, 0.5);
    // Full range takes 0..255.
    CColorSpec full = VideoRange601();
    full.mFullRange = 1;
    ComputeFillPixel(values, {k444Planar, kComponentOrderNormal}, red, full, MakeColorAdjustmentMatrix(0, 0, 0), true);
    EXPECT_EQ(values[2], 255.0f);
}

TEST(ConverterFillPixel, PatternLimitsAndRounds)
{
    const float values[4] = {-3, 255.6f, 127.5f, NAN};
    EXPECT_EQ(PackFillPattern(values, 8), 0x0080FF00u);
    const float wide[4] = {1, 65535, 70000, 0.49f};
    EXPECT_EQ(PackFillPattern(wide, 16), 0x0000FFFFFFFF0001u);
    EXPECT_EQ(PackFillPattern(values, 0), 0u);
}

TEST(ConverterFillPixel, ReferencePixelsRoundInDoublePrecision)
{
    // A value just below one half rounds down; narrowed to float first it
    // would become one half and round up.
    const double values[4] = {0.49999999, 254.6, -3, 300};
    EXPECT_EQ(PackPixelComponents(values, 8), 0xFF00FF00u);
    const double wide[4] = {65534.49999999, NAN, 1.5, 70000};
    EXPECT_EQ(PackPixelComponents(wide, 16), 0xFFFF000200000000u | 65534u);
    EXPECT_EQ(PackPixelComponents(values, 0), 0u);
}

}  // namespace
