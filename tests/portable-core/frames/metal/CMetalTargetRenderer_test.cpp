#include "portable-core/frames/metal/CMetalTargetRenderer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/metal/MTLBuffer.h"
#include "portable-core/frames/metal/CMetalCompletionHandler.h"
#include "portable-core/imageconversion/CImageConversionPars.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "tests/portable-core/frames/metal/MetalTestSupport.h"

namespace {

using namespace metaltest;

TEST(CMetalTargetRenderer, QuadIsRebuiltOnlyForANewSize)
{
    ScopedMetalEnvironment environment;
    const CMetalFrameDevicePtr device = MakeMetalDevice();
    const CMetalTargetRendererPtr renderer = device->GetTargetRenderer(2);
    ASSERT_TRUE(renderer);
    renderer->UpdateVertexBuffer(1920, 1080);
    const MTLBuffer* first = renderer->vertexBuffer.get().get();
    ASSERT_NE(first, nullptr);
    const float expected[24] = {960,  540, 1, 0, -960, 540,  0, 0, -960, -540, 0, 1,
                                960,  540, 1, 0, -960, -540, 0, 1, 960,  -540, 1, 1};
    ASSERT_EQ(first->length(), sizeof(expected));
    EXPECT_EQ(std::memcmp(first->contents(), expected, sizeof(expected)), 0);
    renderer->UpdateVertexBuffer(1920, 1080);
    EXPECT_EQ(renderer->vertexBuffer.get().get(), first);
    renderer->UpdateVertexBuffer(1280, 720);
    EXPECT_NE(renderer->vertexBuffer.get().get(), first);
    EXPECT_EQ(renderer->width, 1280);
}

CImageTraits Traits(int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = kBGRA;
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1.0;
    return traits;
}

TEST(DescribeTransformFitError, ExplainsAnImpossibleGeometry)
{
    CImageConversionPars pars(Traits(64, 32), Traits(64, 32), CImageConversionOptions());
    struct Case {
        const char* name;
        int32_t scaling;
        CImageRect rect;
        bool expected;
        const char* text;
    };
    const Case cases[] = {
        {"fits", kScalingNone, CImageRect{0, 0, 64, 32}, false, ""},
        {"empty", kScalingImpossible, CImageRect{5, 5, 5, 5}, true, "Conversion transform target dest rect is empty."},
        {"inside", kScalingImpossible, CImageRect{0, 0, 32, 16}, true,
         "Unknown conversion transform error performing scaling adjustment."},
        {"too large", kScalingImpossible, CImageRect{0, 0, 128, 40}, true,
         "Conversion transform can't fit 128x40 into a 64x32 buffer with the given scaling options."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pars.mResolvedScaling = c.scaling;
        pars.mPlacement = c.rect;
        CLogText text;
        EXPECT_EQ(DescribeTransformFitError(pars, text), c.expected);
        EXPECT_EQ(std::string(text.GetText() ? text.GetText() : ""), c.text);
    }
}

} // namespace
