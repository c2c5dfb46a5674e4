/*
 * Covers the ways a Metal frame gets its textures: allocating them, viewing the planes of an
 * IOSurface, or sharing those of another frame. Most tests go from a spec through the fixture's
 * device to a frame, then inspect its texture array. Constructors are called directly where a
 * surface, a texture array or a store has to be passed in. Reference counts and the live texture
 * count show who owns what, and the captured log shows how a refusal is reported.
 */
#include "portable-core/frames/metal/CMetalFrame.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/iosurface/IOSurface.h"
#include "platform/metal/MTLTexture.h"
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferFrame.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "tests/portable-core/frames/metal/MetalTestSupport.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace {

using namespace metaltest;

// Fields not set here, such as the flags, keep their defaults, so no width alignment is requested.
CImageTraits Traits(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1.0;
    return traits;
}

// The null adapter leaves the GPU open, which lets the same spec serve whichever device builds the
// frame. The defaults describe a two-plane 1920x1080 picture.
CAbstractFrameSpec MetalSpec(CAbstractFrameSubtype subtype, int32_t format = k420SemiPlanarUV, int32_t width = 1920,
                             int32_t height = 1080)
{
    return CAbstractFrameSpec(kFrameTypeMetal, nullptr, Traits(format, width, height), kFrameMapModeReadWrite, subtype);
}

// Gives null for an empty frame as well as for one of another class. The result holds no
// reference, so the caller must keep the frame alive while using it.
CMetalFrame* AsMetal(const CAbstractFramePtr& frame)
{
    return dynamic_cast<CMetalFrame*>(frame.get());
}

// Member order matters: the environment has to exist before the device looks for its GPU, and the
// logger before it is passed on. Destruction runs the other way, so the device is gone before the
// environment is torn down.
class CMetalFrameTest : public ::testing::Test {
protected:
    ScopedMetalEnvironment mEnvironment;
    CCountedPtr<CCapturingRelayLogger> mLogger{new CCapturingRelayLogger()};
    CMetalFrameDevicePtr mDevice = MakeMetalDevice(kGPU1, CRelayLoggerPtr(mLogger));
};

TEST_F(CMetalFrameTest, DefaultFramesOwnOneTexturePerPlane)
{
    const CAbstractFramePtr frame = mDevice->MakeFrame(MetalSpec(kFrameSubtypeDefault));
    CMetalFrame* metal = AsMetal(frame);
    ASSERT_NE(metal, nullptr);
    ASSERT_EQ(metal->textures.GetCount(), 2);
    const MTLTexture& luma = *metal->textures[0].get();
    const MTLTexture& chroma = *metal->textures[1].get();
    EXPECT_EQ(luma.pixelFormat(), MTLPixelFormatR8Unorm);
    EXPECT_EQ(luma.width(), 1920u);
    // Two rows more than the 1080 asked for. Chroma is half of the padded size, 1082 / 2 = 541,
    // not half of 1080.
    EXPECT_EQ(luma.height(), 1082u);
    EXPECT_EQ(chroma.pixelFormat(), MTLPixelFormatRG8Unorm);
    EXPECT_EQ(chroma.width(), 960u);
    EXPECT_EQ(chroma.height(), 541u);
    EXPECT_EQ(luma.usage(), MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget);
    EXPECT_EQ(metal->textures[0].GetTag(), 0u);
    EXPECT_EQ(metal->GetIOSurface(), nullptr);
    // The frame is the sole owner; luma and chroma above are plain references and add nothing to
    // the count.
    EXPECT_EQ(metal->textures[0].get().use_count(), 1);

    // Not mappable, whichever way it is asked.
    CImageBufferSpec buffer;
    // DoMap and DoUnmap return the code directly, while Map hands back a lock without a map and
    // reports through its out parameter. That parameter starts at 0, so the last check proves it
    // was written.
    EXPECT_EQ(metal->DoMap(buffer, kFrameMapModeRead), kAFResultNotMappable);
    EXPECT_EQ(metal->DoUnmap(), kAFResultNotMappable);
    AFResult code = 0;
    EXPECT_FALSE(frame->Map(kFrameMapModeRead, 0, &code).mHoldsMap);
    EXPECT_EQ(code, kAFResultNotMappable);
}

TEST_F(CMetalFrameTest, PrintNamesTheTextureArrayOnce)
{
    const CAbstractFramePtr frame = mDevice->MakeFrame(MetalSpec(kFrameSubtypeDefault));
    CLogText text;
    frame->Print(text);
    const std::string printed = text.GetText();
    char head[64];
    snprintf(head, sizeof(head), "[MetalFrame:%p Textures:TBarebonesLazyArray<MTLTextureEncap> @ ",
             static_cast<void*>(frame.get()));
    EXPECT_EQ(printed.rfind(head, 0), 0u) << printed;
    // The second search starts one character after the first hit, so npos means the type name does
    // not come up again.
    EXPECT_EQ(printed.find("MTLTextureEncap", printed.find("MTLTextureEncap") + 1), std::string::npos);
    EXPECT_NE(printed.find(" Spec:[Type:"), std::string::npos) << printed;
    EXPECT_EQ(printed.back(), ']');
}

TEST_F(CMetalFrameTest, SpecsItCannotBuildGiveNoFrameAndTwoLogLines)
{
    const CAbstractFrameSpec refused[] = {
        MetalSpec(kFrameSubtypeMetalShared),
        MetalSpec(kFrameSubtypeMetalCoreVideo),
        // Surface-backed textures without a surface need a pixel buffer of the hub;
        // 24-bit RGB has no Metal textures.
        MetalSpec(kFrameSubtypeMetalIOSurface),
        MetalSpec(kFrameSubtypeDefault, kRGB24),
    };
    for (const CAbstractFrameSpec& spec : refused) {
        // The counts below are per spec, so lines from the previous pass have to go first.
        mLogger->Clear();
        EXPECT_FALSE(mDevice->MakeFrame(spec)) << spec.GetSubtype();
        // -2147418113 is E_UNEXPECTED, 0x8000FFFF, read as a signed number. Its name is fetched at
        // run time instead of being spelled out.
        EXPECT_EQ(mLogger->CountLines(4, "Error -2147418113 (" + std::string(NoxGetResultName(kNoxResultUnexpected)) +
                                             ") evaluating SafeNew(this, spec) at line 536."),
                  1u);
        const auto lines = mLogger->GetLines();
        ASSERT_EQ(lines.size(), 2u);
        // With two lines in total and one of them at level 4, this fixes the order: the detailed
        // line carrying the spec comes first, the general one after it.
        EXPECT_EQ(lines[0].level, 5);
        EXPECT_EQ(lines[0].text.rfind("Error -2147418113 (", 0), 0u);
        EXPECT_NE(lines[0].text.find(") constructing Metal frame for spec: [Type:"), std::string::npos);
    }
}

TEST_F(CMetalFrameTest, AFailingSecondTextureReleasesTheFirst)
{
    // Taken after the fixture has built its device, so textures that exist by then are part of the
    // baseline.
    const int64_t before = MTLSoftwareGPUTesting::GetLiveTextureCount();
    // The spec has two planes, so the second texture is chroma and luma already exists when the
    // failure strikes.
    MTLSoftwareGPUTesting::FailNthTexture(2);
    EXPECT_FALSE(mDevice->MakeFrame(MetalSpec(kFrameSubtypeDefault)));
    EXPECT_EQ(MTLSoftwareGPUTesting::GetLiveTextureCount(), before);
    // The injected failure is spent, so the same spec now works. The frame is a temporary that
    // dies at the end of this statement, which is why the next count is back at the baseline.
    EXPECT_TRUE(mDevice->MakeFrame(MetalSpec(kFrameSubtypeDefault)));
    EXPECT_EQ(MTLSoftwareGPUTesting::GetLiveTextureCount(), before);
}

TEST_F(CMetalFrameTest, SurfaceFramesViewTheGivenSurfacesPlanes)
{
    // A surface-backed NV12 pixel buffer supplies the surface.
    const CCountedPtr<CCoreVideoFrameDevice> coreVideo(new CCoreVideoFrameDevice(MakeAdapter(kGPU1)));
    const CAbstractFramePtr pixels =
        coreVideo->MakeFrame(CAbstractFrameSpec(kFrameTypeCoreVideo, nullptr, Traits(k420SemiPlanarUV, 1920, 1080),
                                                kFrameMapModeReadWrite, kFrameSubtypeCVIOSurface));
    auto* buffer = dynamic_cast<CCoreVideoPixelBufferFrame*>(pixels.get());
    ASSERT_NE(buffer, nullptr);
    // A Get function of Core Video adds no reference, so the surface stays valid through the pixel
    // buffer that pixels keeps alive.
    const IOSurfaceRef surface = CVPixelBufferGetIOSurface(buffer->GetPixelBuffer());
    ASSERT_NE(surface, nullptr);

    // Built directly because MakeFrame has no way to pass a surface and refuses this subtype.
    const CMetalFramePtr frame(new CMetalFrame(mDevice, MetalSpec(kFrameSubtypeMetalIOSurface), surface));
    ASSERT_EQ(frame->textures.GetCount(), 2);
    EXPECT_EQ(frame->GetIOSurface(), surface);
    for (int plane = 0; plane < 2; ++plane) {
        const MTLTexture& texture = *frame->textures[plane].get();
        EXPECT_EQ(texture.iosurface(), surface);
        // Equal addresses and row strides prove that the texture looks into the surface's memory
        // and holds no copy.
        EXPECT_EQ(texture.GetBytes(), IOSurfaceGetBaseAddressOfPlane(surface, static_cast<size_t>(plane)));
        EXPECT_EQ(texture.GetBytesPerRow(), IOSurfaceGetBytesPerRowOfPlane(surface, static_cast<size_t>(plane)));
        // A view may be shorter than its plane but not taller, or its last rows would lie outside
        // the plane.
        EXPECT_LE(texture.height(), IOSurfaceGetHeightOfPlane(surface, static_cast<size_t>(plane)));
    }
    // A surface for a frame of its own textures is refused.
    EXPECT_EQ(ThrownCode([&] { CMetalFramePtr f(new CMetalFrame(mDevice, MetalSpec(kFrameSubtypeDefault), surface)); }),
              static_cast<int32_t>(0x8000FFFF));
    // A view larger than the surface's planes is refused.
    EXPECT_EQ(ThrownCode([&] {
                  CMetalFramePtr f(new CMetalFrame(
                      mDevice, MetalSpec(kFrameSubtypeMetalIOSurface, k420SemiPlanarUV, 1920, 1200), surface));
              }),
              static_cast<int32_t>(0x8000FFFF));
}

TEST_F(CMetalFrameTest, WrappedTexturesAreRetainedAgain)
{
    const CAbstractFramePtr made = mDevice->MakeFrame(MetalSpec(kFrameSubtypeDefault));
    // A reference into the first frame, so made must outlive each use of it.
    const TBarebonesLazyArray<MTLTextureEncap>& source = AsMetal(made)->textures;
    {
        // The empty locked pointer means that the wrapper has no locked source frame to hold on
        // to.
        const CMetalFramePtr wrapper(
            new CMetalFrame(mDevice, MetalSpec(kFrameSubtypeDefault), source, CAbstractFrameLockedPtr()));
        EXPECT_EQ(wrapper->textures.GetCount(), 2);
        EXPECT_EQ(wrapper->textures.GetCapacity(), 2);
        EXPECT_EQ(wrapper->textures[1].get(), source[1].get());
        // One reference belongs to the source and one to the wrapper. Leaving the inner scope
        // destroys the wrapper, and the count falls back to 1 with the source's texture intact.
        EXPECT_EQ(source[1].get().use_count(), 2);
    }
    EXPECT_EQ(source[1].get().use_count(), 1);
}

TEST_F(CMetalFrameTest, StoresOfAMetalDeviceGetPooledFrames)
{
    const CAbstractFrameStorePtr store(
        new CAbstractFrameStore(CAbstractFrameDevicePtr(mDevice), MetalSpec(kFrameSubtypeDefault, kBGRA, 64, 32)));
    const CAbstractFramePtr frame = store->AcquireFrame(true);
    // Has to be fatal, since the next statement dereferences the cast.
    ASSERT_NE(AsMetal(frame), nullptr);
    EXPECT_EQ(AsMetal(frame)->textures[0].get()->pixelFormat(), MTLPixelFormatBGRA8Unorm);

    // A store of another kind of device cannot hold Metal frames.
    const CCountedPtr<CCoreVideoFrameDevice> coreVideo(new CCoreVideoFrameDevice(MakeAdapter(kGPU1)));
    // Creating the store with a Metal spec does not throw; the refusal comes from the frame
    // constructor, with E_POINTER, 0x80004003, instead of the E_UNEXPECTED used for bad specs.
    const CAbstractFrameStorePtr other(
        new CAbstractFrameStore(CAbstractFrameDevicePtr(coreVideo), MetalSpec(kFrameSubtypeDefault, kBGRA, 64, 32)));
    EXPECT_EQ(ThrownCode([&] { CMetalFramePtr f(new CMetalFrame(other)); }), static_cast<int32_t>(0x80004003));
}

}  // namespace
