/*
 * Drives CMetalTargetRenderer against a software GPU and checks the pixels, return codes and
 * bookkeeping it leaves behind. The rendering tests set up a ScopedMetalEnvironment, get a device
 * and its renderer, make frames and wait for the GPU to go idle before they read texels. Probe
 * shaders stand in for colour conversion: they write a bit mask of the bound source textures, so
 * counting bytes shows both which planes reached a pass and whether the pass covered its whole
 * target. One test needs no device and checks the text that explains a placement that does not
 * fit.
 */
#include "portable-core/frames/metal/CMetalTargetRenderer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/metal/MTLBuffer.h"
#include "platform/metal/MTLShaderFunctionRegistry.h"
#include "platform/metal/MTLTexture.h"
#include "platform/metal/MTLRenderPassDescriptor.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "platform/quartzcore/CAMetalDrawable.h"
#include "platform/quartzcore/CAMetalLayer.h"
#include "platform/quartzcore/testing/CAMetalLayerTesting.h"
#include "portable-core/frames/metal/CMetalCompletionHandler.h"
#include "portable-core/imageconversion/CImageConversionPars.h"
#include "portable-core/frames/metal/CMetalFrame.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/objects/CrossModuleDynCast.h"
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
    // The address serves as the buffer's identity: the same size must keep this buffer, and a new
    // size must replace it.
    const MTLBuffer* first = renderer->vertexBuffer.get().get();
    ASSERT_NE(first, nullptr);
    // Two triangles, with each vertex given as x, y, u, v. Positions are half the size around a
    // centred origin, so 1920x1080 gives 960 and 540. Position y points up while v points down, so
    // the top edge y = 540 has v = 0.
    const float expected[24] = {960,  540, 1, 0, -960, 540,  0, 0, -960, -540, 0, 1,
                                960,  540, 1, 0, -960, -540, 0, 1, 960,  -540, 1, 1};
    ASSERT_EQ(first->length(), sizeof(expected));
    // The comparison is by bytes, so even a negative zero in place of a zero would fail.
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
    // One object serves all the cases; each case overwrites both the scaling result and the
    // placement, so nothing carries over from the case before.
    CImageConversionPars pars(Traits(64, 32), Traits(64, 32), CImageConversionOptions());
    struct Case {
        const char* name;
        int32_t scaling;
        CImageRect rect;
        bool expected;
        const char* text;
    };
    // Only an impossible scaling result yields an error. The text then depends on the rectangle:
    // an empty one is reported as such, 32x16 fits into 64x32 and so leaves the cause unknown, and
    // 128x40 is too large and is quoted together with the buffer size.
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
        // The log text may be null when nothing was written, and a std::string must not be built
        // from a null pointer.
        EXPECT_EQ(std::string(text.GetText() ? text.GetText() : ""), c.text);
    }
}

// Shaders that show what a pass bound: the quad's corners map onto the
// viewport, and every pixel's first channel is the mask of bound fragment
// textures 0 to 3 (in 255ths).
void RegisterProbeShaders()
{
    auto& registry = MTLShaderFunctionRegistry::GetInstance();
    registry.RegisterVertex("UMVBlit_Vertex", [](const MTLVertexStageIn& in, MTLVertexStageOut& out) {
        // The vertices are read from buffer slot 1, four floats apiece, so the renderer has to
        // bind its quad there.
        const auto* quad = reinterpret_cast<const float*>(in.buffers[1].data);
        // The first vertex holds half the width and half the height, so dividing by it gives clip
        // coordinates: -960 / 960 = -1. Any target size thus ends up filling the viewport.
        out.position[0] = quad[4 * in.vertexID] / quad[0];
        out.position[1] = quad[4 * in.vertexID + 1] / quad[1];
    });
    registry.RegisterFragment("UMVBlit_*", [](const MTLFragmentStageIn& in, float color[4]) {
        int mask = 0;
        // Slot i sets bit i. Textures at 1, 2 and 3 give 2 + 4 + 8 = 14, or 0x0E, and a single
        // texture at 1 gives 0x02.
        for (int i = 0; i < 4; ++i)
            mask |= in.textures[i] ? 1 << i : 0;
        // Dividing by 255 makes an 8-bit normalised target store the mask itself as its byte
        // value.
        color[0] = static_cast<float>(mask) / 255.0f;
        color[1] = color[2] = 0;
        color[3] = 1;
    });
}

CMetalFramePtr MakeFrame(const CMetalFrameDevicePtr& device, int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits = Traits(width, height);
    traits.mFormat.mPixelFormat = format;
    const CAbstractFramePtr frame =
        device->MakeFrame(CAbstractFrameSpec(kFrameTypeMetal, nullptr, traits, kFrameMapModeReadWrite, kFrameSubtypeDefault));
    // A frame that could not be made, or that is not a Metal frame, comes back as a null pointer,
    // which callers check before use.
    return frame ? frame.DynamicCast<CMetalFrame>() : CMetalFramePtr();
}

// Texels of the rectangle whose first byte is value.
int CountFirstBytes(const MTLTexture& texture, NSUInteger width, NSUInteger height, uint8_t value, int byteOfTexel = 0)
{
    // Rows are stepped by the texture's own row stride, which may exceed width times texel size.
    // byteOfTexel selects the channel, since the first shader channel is not always the first byte
    // in memory.
    const size_t texel = MTLPixelFormatBytesPerPixel(texture.pixelFormat());
    int count = 0;
    for (NSUInteger y = 0; y < height; ++y)
        for (NSUInteger x = 0; x < width; ++x)
            count += texture.GetBytes()[y * texture.GetBytesPerRow() + x * texel + byteOfTexel] == value ? 1 : 0;
    return count;
}

int CountFirstBytes(const CMetalFrame& frame, int plane, NSUInteger width, NSUInteger height, uint8_t value,
                    int byteOfTexel = 0)
{
    return CountFirstBytes(*frame.textures[plane].get(), width, height, value, byteOfTexel);
}

TEST(CMetalTargetRenderer, OnePassPerPlaneBindsTheListedSourcePlanes)
{
    ScopedMetalEnvironment environment;
    RegisterProbeShaders();
    const CMetalFrameDevicePtr device = MakeMetalDevice();
    const CMetalTargetRendererPtr renderer = device->GetTargetRenderer(2);
    ASSERT_TRUE(renderer);

    // I420 into BGRA: the three source planes at 1, 2 and 3, slot 0 free.
    const CMetalFramePtr i420 = MakeFrame(device, k420Planar, 32, 16);
    const CMetalFramePtr bgra = MakeFrame(device, kBGRA, 32, 16);
    ASSERT_TRUE(i420 && bgra);
    ASSERT_EQ(renderer->RenderLow({}, {}, 0, bgra->GetSpec().GetTraits(), i420, bgra, CImageConversionOptions()), 0);
    MTLSoftwareGPUTesting::WaitUntilIdle();
    // The mask is written to red, which is byte 2 of a BGRA texel, hence the last argument.
    EXPECT_EQ(CountFirstBytes(*bgra, 0, 32, 16, 0x0E, 2), 32 * 16);

    // BGRA into NV12: two passes, each over its whole plane.
    const CMetalFramePtr nv12 = MakeFrame(device, k420SemiPlanarUV, 32, 16);
    ASSERT_TRUE(nv12);
    ASSERT_EQ(renderer->RenderLow({}, {}, 0, nv12->GetSpec().GetTraits(), bgra, nv12, CImageConversionOptions()), 0);
    MTLSoftwareGPUTesting::WaitUntilIdle();
    // The BGRA source has one plane, bound at slot 1, so both passes must write 0x02. The chroma
    // plane of a 32x16 image is 16x8 texels, and the full count there shows that the second pass
    // used the chroma size.
    EXPECT_EQ(CountFirstBytes(*nv12, 0, 32, 16, 0x02), 32 * 16);
    EXPECT_EQ(CountFirstBytes(*nv12, 1, 16, 8, 0x02), 16 * 8);
    EXPECT_EQ(CMetalCompletionHandler::GetOutstandingCount(), 0);
}

TEST(CMetalTargetRenderer, FailuresCommitNothing)
{
    // Only the vertex function is offered here, so the pipeline for an otherwise valid render
    // cannot be completed.
    ScopedMetalEnvironment environment({{"UMVBlit_Vertex"}});
    const CMetalFrameDevicePtr device = MakeMetalDevice();
    const CMetalTargetRendererPtr renderer = device->GetTargetRenderer(2);
    const CMetalFramePtr bgra = MakeFrame(device, kBGRA, 32, 16);
    ASSERT_TRUE(renderer && bgra);
    const CImageTraits& traits = bgra->GetSpec().GetTraits();
    // A missing source ends with the general failure code, unlike a missing destination, which has
    // the invalid pointer code.
    EXPECT_EQ(renderer->RenderLow({}, {}, 0, traits, nullptr, bgra, CImageConversionOptions()),
              static_cast<int32_t>(0x80004005));
    // The manifest offers no fragment function.
    EXPECT_EQ(renderer->RenderLow({}, {}, 0, traits, bgra, bgra, CImageConversionOptions()),
              static_cast<int32_t>(0x80004005));
    // Neither refusal may leave a completion handler waiting for work that was not committed.
    EXPECT_EQ(CMetalCompletionHandler::GetOutstandingCount(), 0);
}

// A layer's drawable as the target: the pass draws into its texture, and
// the layer shows it once the work is done.
TEST(CMetalTargetRenderer, RendersIntoADrawableAndPresentsIt)
{
    ScopedMetalEnvironment environment;
    RegisterProbeShaders();
    const CMetalFrameDevicePtr device = MakeMetalDevice();
    const CMetalTargetRendererPtr renderer = device->GetTargetRenderer(2);
    const CMetalFramePtr i420 = MakeFrame(device, k420Planar, 32, 16);
    ASSERT_TRUE(renderer && i420);
    const std::shared_ptr<CAMetalLayer> layer = CAMetalLayer::layer();
    // A layer needs a device before it can hand out a drawable.
    layer->setDevice(device->device.get());
    layer->setDrawableSize(CGSize{32, 16});
    const std::shared_ptr<CAMetalDrawable> drawable = layer->nextDrawable();
    ASSERT_TRUE(drawable);
    auto pass = std::make_shared<MTLRenderPassDescriptor>();
    // The caller chooses the target: the pass already points at the drawable's texture before the
    // renderer sees it.
    pass->colorAttachments[0].texture = drawable->texture();
    pass->colorAttachments[0].loadAction = MTLLoadActionClear;
    pass->colorAttachments[0].storeAction = MTLStoreActionStore;
    const TAOEncap<std::shared_ptr<MTLRenderPassDescriptor>> passEncap(pass);
    const TAOEncap<std::shared_ptr<MTLDrawable>> drawableEncap(drawable);

    struct Case {
        const char* what;
        bool pass, drawable, source;
        unsigned format;
        double width, height;
    };
    // Each row spoils exactly one argument, so a refusal can be put down to that argument alone.
    const Case refusals[] = {
        {"no pass", false, true, true, MTLPixelFormatBGRA8Unorm, 32, 16},
        {"no drawable", true, false, true, MTLPixelFormatBGRA8Unorm, 32, 16},
        {"no source", true, true, false, MTLPixelFormatBGRA8Unorm, 32, 16},
        {"no pixel format", true, true, true, 0, 32, 16},
        {"no width", true, true, true, MTLPixelFormatBGRA8Unorm, 0, 16},
        {"negative height", true, true, true, MTLPixelFormatBGRA8Unorm, 32, -1},
    };
    for (const Case& c : refusals)
        EXPECT_EQ(renderer->RenderToDrawable(c.pass ? passEncap : TAOEncap<std::shared_ptr<MTLRenderPassDescriptor>>(),
                                             c.drawable ? drawableEncap : TAOEncap<std::shared_ptr<MTLDrawable>>(),
                                             c.format, c.source ? i420 : CMetalFramePtr(), c.width, c.height),
                  static_cast<int32_t>(0x80004005))
            << c.what;
    // The refusals all ran with the same pass and drawable, which must still be unpresented for
    // the successful render that follows.
    EXPECT_EQ(CAMetalLayerTesting::GetPresentCount(*layer), 0u);

    // I420 into the drawable's BGRA texture: the three source planes bound at 1, 2 and 3.
    ASSERT_EQ(renderer->RenderToDrawable(passEncap, drawableEncap, MTLPixelFormatBGRA8Unorm, i420, 32.9, 16.5), 0);
    MTLSoftwareGPUTesting::WaitUntilIdle();
    EXPECT_EQ(CountFirstBytes(*drawable->texture(), 32, 16, 0x0E, 2), 32 * 16);
    EXPECT_EQ(renderer->width, 32);
    EXPECT_EQ(renderer->height, 16);
    EXPECT_EQ(CAMetalLayerTesting::GetPresentCount(*layer), 1u);
    // Comparing the texture as well as the count proves that the layer shows the very texture the
    // pass drew into.
    EXPECT_EQ(CAMetalLayerTesting::GetPresentedTexture(*layer), drawable->texture());
    EXPECT_EQ(CMetalCompletionHandler::GetOutstandingCount(), 0);
}

TEST(CMetalTargetRenderer, MissingDestinationIsAnInvalidPointer)
{
    ScopedMetalEnvironment environment;
    const CMetalFrameDevicePtr device = MakeMetalDevice();
    const CMetalTargetRendererPtr renderer = device->GetTargetRenderer(2);
    const CMetalFramePtr bgra = MakeFrame(device, kBGRA, 32, 16);
    ASSERT_TRUE(renderer && bgra);
    // The source is valid here, so the code can come only from the null destination.
    EXPECT_EQ(renderer->RenderLow({}, {}, 0, bgra->GetSpec().GetTraits(), bgra, nullptr, CImageConversionOptions()),
              static_cast<int32_t>(0x80004003));
}

} // namespace
