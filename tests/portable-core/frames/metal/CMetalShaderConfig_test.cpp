/*
 * Checks what CMetalShaderConfig derives from a source description, a destination description and
 * a destination plane index. Two helpers build the conversion parameters, and each test constructs
 * a config from them and reads the results straight from its members. The tests cover the shader
 * function name, the plane rectangle, the colour matrix, the limits and the source transforms.
 * Nothing is drawn, so no Metal device is set up here.
 */
#include "portable-core/frames/metal/CMetalShaderConfig.h"

#include <gtest/gtest.h>

#include <string>

#include "portable-core/imageconversion/ImagePixelFormat.h"

namespace {

CImageTraits Traits(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1.0;
    return traits;
}

CImageConversionPars Pars(const CImageTraits& source, const CImageTraits& dest)
{
    return CImageConversionPars(source, dest, CImageConversionOptions());
}

TEST(CMetalShaderConfig, NamesFollowTheGrammar)
{
    struct Case {
        const char* name;
        CImageTraits source;
        CImageTraits dest;
        int plane;
        const char* blit;
        const char* compute;
    };
    // The scaled case, 1920x1080 to 1280x720, expects sample in the name, while the same-size
    // cases expect read. The packed 4:2:2 destinations put their own layout name in place of Base.
    const Case cases[] = {
        {"NV12 scaled to BGRA", Traits(k420SemiPlanarUV, 1920, 1080), Traits(kBGRA, 1280, 720), 0,
         "UMVBlit_Base_12_float_sample_true", "UMVConvert_Base_12_float_float_sample_true"},
        {"BGRA to NV12 luma", Traits(kBGRA, 64, 32), Traits(k420SemiPlanarUV, 64, 32), 0,
         "UMVBlit_Base_4_float_read_true", "UMVConvert_Base_4_float_float_read_true"},
        {"BGRA to UYVY", Traits(kBGRA, 64, 32), Traits(k422UYVY, 64, 32), 0, "UMVBlit_UYVY_4_float_read_true",
         "UMVConvert_UYVY_4_float_float_read_true"},
        {"BGRA to YUYV", Traits(kBGRA, 64, 32), Traits(k422YUYV, 64, 32), 0, "UMVBlit_YUYV_4_float_read_true",
         "UMVConvert_YUYV_4_float_float_read_true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CMetalShaderConfig config(Pars(c.source, c.dest), c.plane);
        if (c.blit) {
            EXPECT_EQ(config.GetFunctionName(true), c.blit);
        }
        EXPECT_EQ(config.GetFunctionName(false), c.compute);
    }
}

// No output texel type: the name can name no function.
TEST(CMetalShaderConfig, PlaneBeyondTheDestinationNamesNoFunction)
{
    const CMetalShaderConfig config(Pars(Traits(kBGRA, 64, 32), Traits(kBGRA, 64, 32)), 1);
    EXPECT_EQ(config.outputTexelType, 0);
    // rfind with start position 0 can match only at the front, so this tests the prefix and leaves
    // the rest of the name open.
    EXPECT_EQ(config.GetFunctionName(false).rfind("UMVConvert_Base_0_<null>_", 0), 0u);
}

TEST(CMetalShaderConfig, PlaneRectanglesFollowSubsamplingAndPacking)
{
    struct Case {
        const char* name;
        int32_t destFormat;
        int plane;
        int32_t expected[4];
    };
    // The expected values are left, top, width and height in texels of the plane. From 1920x1080,
    // NV12 chroma halves both sides to 960x540, planar 4:2:2 chroma halves only the width, and
    // UYVY is 960 wide because one texel holds two pixels.
    const Case cases[] = {
        {"NV12 luma", k420SemiPlanarUV, 0, {0, 0, 1920, 1080}},
        {"NV12 chroma", k420SemiPlanarUV, 1, {0, 0, 960, 540}},
        {"4:2:2 planar chroma", k422Planar, 2, {0, 0, 960, 1080}},
        {"UYVY", k422UYVY, 0, {0, 0, 960, 1080}},
        {"BGRA", kBGRA, 0, {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CMetalShaderConfig config(Pars(Traits(kBGRA, 1920, 1080), Traits(c.destFormat, 1920, 1080)), c.plane);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(config.shaderData.planeRect[i], c.expected[i]) << i;
    }
}

TEST(CMetalShaderConfig, RectangleTruncatesTowardZero)
{
    CImageConversionPars pars = Pars(Traits(kBGRA, 64, 32), Traits(kBGRA, 64, 32));
    // The size is truncated after the subtraction: 10.75 - 10.25 = 0.5 gives width 0, and 20.5 -
    // 2.75 = 17.75 gives height 17. Truncating the edges first would give a height of 20 - 2 = 18.
    pars.mPlacement = CImageRect{10.25, 2.75, 10.75, 20.5};
    const CMetalShaderConfig config(pars, 0);
    EXPECT_EQ(config.shaderData.planeRect[0], 10);
    EXPECT_EQ(config.shaderData.planeRect[1], 2);
    EXPECT_EQ(config.shaderData.planeRect[2], 0);
    EXPECT_EQ(config.shaderData.planeRect[3], 17);
}

TEST(CMetalShaderConfig, BGRAOutputSwapsTheFirstAndThirdColumns)
{
    const CImageConversionPars pars = Pars(Traits(k420SemiPlanarUV, 64, 32), Traits(kBGRA, 64, 32));
    const CMetalShaderConfig config(pars, 0);
    for (int row = 0; row < 4; ++row) {
        // The shader array is stored by column with four floats each, so index 0 * 4 + row walks
        // its first column, which must equal column 2 of the plane matrix.
        EXPECT_FLOAT_EQ(config.shaderData.colourMatrix[0 * 4 + row], static_cast<float>(config.mPlaneMatrix.At(row, 2)));
        EXPECT_FLOAT_EQ(config.shaderData.colourMatrix[1 * 4 + row], static_cast<float>(config.mPlaneMatrix.At(row, 1)));
        EXPECT_FLOAT_EQ(config.shaderData.colourMatrix[2 * 4 + row], static_cast<float>(config.mPlaneMatrix.At(row, 0)));
    }
}

TEST(CMetalShaderConfig, LimitsAreTheCodeRangeInTextureUnits)
{
    const CMetalShaderConfig video(Pars(Traits(kBGRA, 64, 32), Traits(k420SemiPlanarUV, 64, 32)), 0);
    // Luma codes run from 16 to 235 out of 255, whereas the BGRA output below has the full range
    // from 0 to 1.
    EXPECT_FLOAT_EQ(video.shaderData.minimum[0], 16.0f / 255.0f);
    EXPECT_FLOAT_EQ(video.shaderData.maximum[3], 235.0f / 255.0f);
    const CMetalShaderConfig rgb(Pars(Traits(k420SemiPlanarUV, 64, 32), Traits(kBGRA, 64, 32)), 0);
    EXPECT_FLOAT_EQ(rgb.shaderData.minimum[1], 0.0f);
    EXPECT_FLOAT_EQ(rgb.shaderData.maximum[2], 1.0f);
}

TEST(CMetalShaderConfig, SourceTransformsAreStoredByColumn)
{
    const CMetalShaderConfig config(Pars(Traits(k420SemiPlanarUV, 1920, 1080), Traits(kBGRA, 1280, 720)), 0);
    ASSERT_EQ(config.mSourceCount, 2);
    // A 3x3 transform is laid out in columns of four floats: row 1 of column 2 sits at 4 * 2 + 1 =
    // 9. The fourth float of a column is not checked.
    for (int k = 0; k < 2; ++k)
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                EXPECT_FLOAT_EQ(config.shaderData.sourceTransform[k][4 * column + row],
                                static_cast<float>(config.mTexTransforms[k].At(row, column)));
}

} // namespace
