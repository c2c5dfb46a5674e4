/*
 * Exercises the Metal conversion that runs shaders, from BGRA to a two-plane format. Probe
 * functions registered under the usual shader names write one fixed mark for the compute path and
 * another for the render path, and CountMarked then tells which path touched how many texels of a
 * plane. The fixture sets up environment, hub and device, and Run looks up the registered factory,
 * performs its node and waits for the queue. Other tests cover refusals, the hold on a CoreVideo
 * source while work is pending, and a library that lacks one kernel.
 */
#include "portable-core/frames/metal/MetalToMetalShaderBlit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/metal/MTLShaderFunctionRegistry.h"
#include "platform/metal/MTLTexture.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/core/CAbstractSupportFactory.h"
#include "portable-core/frames/metal/CMetalCompletionHandler.h"
#include "portable-core/frames/metal/CMetalLibraryLoaderSet.h"
#include "portable-core/frames/metal/CMetalSpawningDeviceSet.h"
#include "portable-core/frames/metal/CMetalShaderConfig.h"
#include "portable-core/frames/metal/MetalSpanModifiers.h"
#include "portable-core/imageconversion/CImageConversionPars.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/PixelFormatMetal.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "tests/portable-core/frames/metal/MetalTestSupport.h"
#include "tests/support/frames/CTestCPUHub.h"
#include "tests/support/frames/CTestCPUStatics.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace {

using namespace metaltest;

// The two marks differ, so a texel shows whether the kernel or the fragment function wrote it.
// Dividing by 255 and storing in an 8-bit channel gives the same byte back, for example 64 / 255
// returns as 0x40.
constexpr uint8_t kKernelMark = 0x40;
constexpr uint8_t kFragmentMark = 0x80;

// Probe functions: the kernel marks every texel of its plane rectangle, the
// fragment every pixel it shades.
void RegisterProbes()
{
    // ScopedMetalEnvironment registers its own functions under these same names, so the probes
    // have to be registered after it is constructed. The fixture does so in its constructor body.
    auto& registry = MTLShaderFunctionRegistry::GetInstance();
    registry.RegisterKernel("UMVConvert_*", [](const MTLKernelStageIn& in) {
        CMetalShaderData data;
        // Copying into a local struct avoids reading the raw buffer through a pointer of another
        // type, whose alignment it may not have.
        std::memcpy(&data, in.buffers[0].data, sizeof(data));
        // Elements 2 and 3 are the width and height of the plane rectangle. Positions beyond them
        // are skipped, so a dispatch larger than the picture leaves no extra marks: in a 32 by 16
        // chroma plane, position (32, 0) returns here.
        if (in.position[0] >= static_cast<uint32_t>(data.planeRect[2]) ||
            in.position[1] >= static_cast<uint32_t>(data.planeRect[3]))
            return;
        const float mark[4] = {kKernelMark / 255.0f, kKernelMark / 255.0f, kKernelMark / 255.0f, 1};
        // Elements 0 and 1 move the position to the rectangle's corner in the destination, which
        // is bound as texture 1.
        in.textures[1]->WriteTexel(data.planeRect[0] + in.position[0], data.planeRect[1] + in.position[1], mark);
    });
    registry.RegisterVertex("UMVBlit_Vertex", [](const MTLVertexStageIn& in, MTLVertexStageOut& out) {
        // Buffer 1 holds four floats per vertex, of which the first two are used as x and y.
        // Dividing by the values of vertex 0 puts that vertex at (1, 1) and one with the opposite
        // sign at -1, so the quad spans the target whatever its scale. Vertex 0 must therefore not
        // have a zero coordinate.
        const auto* quad = reinterpret_cast<const float*>(in.buffers[1].data);
        out.position[0] = quad[4 * in.vertexID] / quad[0];
        out.position[1] = quad[4 * in.vertexID + 1] / quad[1];
    });
    registry.RegisterFragment("UMVBlit_*", [](const MTLFragmentStageIn&, float color[4]) {
        color[0] = color[1] = color[2] = kFragmentMark / 255.0f;
        color[3] = 1;
    });
}

CImageTraits Traits(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1.0;
    return traits;
}

CAbstractFrameSpec MetalSpec(const CImageTraits& traits)
{
    return CAbstractFrameSpec(kFrameTypeMetal, nullptr, traits, kFrameMapModeReadWrite, kFrameSubtypeDefault);
}

// A frame over textures of the given usage; planes listed in skip get none.
CMetalFramePtr FrameWithUsage(const CMetalFrameDevicePtr& device, const CImageTraits& traits, MTLTextureUsage usage,
                              int planesToMake = 4)
{
    MTLPixelFormat formats[4] = {};
    int32_t layout = 0;
    // Returns the number of planes and fills in the texture format for each; the loop below stops
    // at that count or at planesToMake, whichever is smaller.
    const int count = GetMetalTextureFormatsForPixelFormat(traits.mFormat, formats, &layout, true, false);
    TBarebonesLazyArray<MTLTextureEncap> textures;
    for (int p = 0; p < count && p < planesToMake; ++p) {
        // Only the second plane of k420SemiPlanarUV is halved, so a 64 by 32 frame gets a 32 by 16
        // chroma texture. Planes of another format would be made at full size.
        const bool half = p > 0 && traits.mFormat.mPixelFormat == k420SemiPlanarUV;
        MTLTextureDescriptor descriptor = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(
            formats[p], static_cast<NSUInteger>(half ? traits.mWidth / 2 : traits.mWidth),
            static_cast<NSUInteger>(half ? traits.mHeight / 2 : traits.mHeight), false);
        descriptor.usage = usage;
        textures.Append(MTLTextureEncap(MTLTexture::Make(descriptor)));
    }
    return CMetalFramePtr(new CMetalFrame(device, MetalSpec(traits), textures, CAbstractFrameLockedPtr()));
}

// Looks at the first byte of each texel only. The probes write the same value to all colour
// channels, so the order of the channels does not matter. A plane that was shaded completely gives
// width times height, as FrameWithUsage adds no spare rows.
int CountMarked(const CMetalFrame& frame, int plane, uint8_t mark)
{
    const MTLTexture& texture = *frame.textures[plane].get();
    const size_t texel = MTLPixelFormatBytesPerPixel(texture.pixelFormat());
    int count = 0;
    for (NSUInteger y = 0; y < texture.height(); ++y)
        for (NSUInteger x = 0; x < texture.width(); ++x)
            count += texture.GetBytes()[y * texture.GetBytesPerRow() + x * texel] == mark ? 1 : 0;
    return count;
}

// Gives the shader tests a hub with a Metal device set and a separate aliasing device on kGPU1 for
// the frames. mEnvironment is declared first, so it is ready before hub and device are created in
// the constructor body and is destroyed after them.
class ShaderBlit : public ::testing::Test {
protected:
    // The manifest is a parameter so that a derived fixture can offer a library with fewer
    // functions.
    explicit ShaderBlit(std::vector<std::string> manifest = kDefaultManifest) : mEnvironment(manifest)
    {
        RegisterProbes();
        const CCountedPtr<CAbstractSupportFactory> factory(new CAbstractSupportFactory(mLogger));
        const CAbstractLibraryLoaderSetPtr libraries(new CMetalLibraryLoaderSet(mLogger));
        const CAbstractSpawningDeviceSetPtr set(new CMetalSpawningDeviceSet(factory, libraries, nullptr, true));
        mHub = CTestCPUHubPtr(new CTestCPUHub(UAbstractStaticsPtr(new CTestCPUStatics(mLogger)), set));
        mDevice = MakeAliasingDevice(kGPU1, mLogger);
    }
    // Works with two conversions. The fixed one names a GPU and serves only to find the factory,
    // so the lookup succeeds for every pair of frames; the node is made for the conversion between
    // the real frames, and unsuitable ones are refused in Perform, where the result and the log
    // line can be checked.
    AFResult Run(const CAbstractFramePtr& source, const CAbstractFramePtr& dest)
    {
        EXPECT_TRUE(AreMetalConversionNodesRegistered());
        const CAbstractFrameConversion conversion(
            CAbstractFrameConversionSource(kFrameAliasModeBlit, source->GetSpec(), nullptr),
            CAbstractFrameConversionDest(kFrameOpModeAssign, dest->GetSpec(), nullptr), CImageConversionOptions(), 0);
        const CAbstractFrameConversion named(
            CAbstractFrameConversionSource(kFrameAliasModeBlit,
                                           CAbstractFrameSpec(kFrameTypeMetal, MakeAdapter(kGPU1),
                                                              Traits(kBGRA, 16, 16), kFrameMapModeReadWrite,
                                                              kFrameSubtypeDefault),
                                           nullptr),
            CAbstractFrameConversionDest(kFrameOpModeAssign, MetalSpec(Traits(k420SemiPlanarUV, 16, 16)), nullptr),
            CImageConversionOptions(), 0);
        int32_t cost = 0;
        const CAbstractFrameConversionNodeFactory* factory =
            CAbstractFrameConversionNodeFactory::FindSingleStep(named, mHub->GetConverter().get(), &cost);
        EXPECT_NE(factory, nullptr);
        // The expectation above has already failed the test at this point; returning only avoids
        // using a null factory.
        if (!factory)
            return 0;
        EXPECT_STREQ(factory->GetName(), "MetalToMetalShaderBlit");
        EXPECT_EQ(cost, 50);
        const CAbstractFrameConversionNodePtr node = factory->MakeNode({&conversion, cost, nullptr, nullptr});
        CAbstractFrameConversionRunState state(&conversion, mHub->GetConverter());
        // Perform gets its own copy of the pointer. The comparison after the run shows that it
        // wrote into the given frame and did not put another one in its place.
        CAbstractFramePtr destination = dest;
        const AFResult hr = node->Perform(state, source, destination, 0);
        MTLSoftwareGPUTesting::WaitUntilIdle();
        EXPECT_EQ(destination.get(), dest.get());
        return hr;
    }

    ScopedMetalEnvironment mEnvironment;
    const CCountedPtr<CCapturingRelayLogger> mLogger{new CCapturingRelayLogger};
    CTestCPUHubPtr mHub;
    CMetalCoreVideoAliasingDevicePtr mDevice;
};

TEST_F(ShaderBlit, ComputePathDispatchesEveryPlaneAndRenderTargetsGoToTheRenderer)
{
    const CMetalFramePtr source = FrameWithUsage(mDevice, Traits(kBGRA, 64, 32), MTLTextureUsageShaderRead);
    // Shader write without render target leads to the compute path, so both planes must carry the
    // kernel mark all over: 64 * 32 = 2048 texels of luma and 32 * 16 = 512 of chroma.
    const CMetalFramePtr writable = FrameWithUsage(mDevice, Traits(k420SemiPlanarUV, 64, 32),
                                                   static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite));
    ASSERT_EQ(Run(CAbstractFramePtr(source), CAbstractFramePtr(writable)), 0);
    EXPECT_EQ(CountMarked(*writable, 0, kKernelMark), 64 * 32);
    EXPECT_EQ(CountMarked(*writable, 1, kKernelMark), 32 * 16);

    // Without shader write but with render target the same conversion goes through the renderer,
    // and the fragment mark takes the place of the kernel mark.
    const CMetalFramePtr target = FrameWithUsage(mDevice, Traits(k420SemiPlanarUV, 64, 32),
                                                 static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget));
    ASSERT_EQ(Run(CAbstractFramePtr(source), CAbstractFramePtr(target)), 0);
    EXPECT_EQ(CountMarked(*target, 0, kFragmentMark), 64 * 32);
    EXPECT_EQ(CountMarked(*target, 0, kKernelMark), 0);
    EXPECT_EQ(CountMarked(*target, 1, kFragmentMark), 32 * 16);
    EXPECT_EQ(CMetalCompletionHandler::GetOutstandingCount(), 0);
}

TEST_F(ShaderBlit, RefusalsDoNoWork)
{
    const CMetalFramePtr source = FrameWithUsage(mDevice, Traits(kBGRA, 64, 32), MTLTextureUsageShaderRead);
    const CMetalCoreVideoAliasingDevicePtr other = MakeAliasingDevice(kGPU2, mLogger);
    const MTLTextureUsage writable = static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite);
    struct Case {
        const char* name;
        CMetalFramePtr dest;
        AFResult expected;
        const char* line;
    };
    // Each destination breaks one condition: it belongs to another GPU, it can be neither written
    // by a kernel nor rendered to, or it lacks a plane that its format needs. The first two share
    // a result code and are told apart by the line number in the log text.
    const Case cases[] = {
        {"two GPUs", FrameWithUsage(other, Traits(k420SemiPlanarUV, 64, 32), writable),
         static_cast<AFResult>(0x80070057), "Error 80070057 during conversion (Line:1812)."},
        {"read only", FrameWithUsage(mDevice, Traits(k420SemiPlanarUV, 64, 32), MTLTextureUsageShaderRead),
         static_cast<AFResult>(0x80070057), "Error 80070057 during conversion (Line:1845)."},
        {"missing chroma texture", FrameWithUsage(mDevice, Traits(k420SemiPlanarUV, 64, 32), writable, 1),
         static_cast<AFResult>(0x8BF5000F), "Error 8BF5000F during conversion (Line:1814)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the count of one below could include lines from an earlier case.
        mLogger->Clear();
        EXPECT_EQ(Run(CAbstractFramePtr(source), CAbstractFramePtr(c.dest)), c.expected);
        EXPECT_EQ(mLogger->CountLines(5, c.line), 1u);
        // Plane 0 exists in all three cases, so a zero count shows that the luma plane was not
        // converted before the refusal.
        EXPECT_EQ(CountMarked(*c.dest, 0, kKernelMark), 0);
    }
    EXPECT_EQ(CMetalCompletionHandler::GetOutstandingCount(), 0);
}

TEST_F(ShaderBlit, CoreVideoSourceIsAliasedUntilTheWorkCompletes)
{
    const CAbstractFramePtr source = mHub->GetDeviceSet()->MakeFrame(CAbstractFrameSpec(
        kFrameTypeCoreVideo, MakeAdapter(kGPU1), Traits(kBGRA, 64, 32), kFrameMapModeReadWrite, kFrameSubtypeCVIOSurface));
    ASSERT_TRUE(source);
    const CMetalFramePtr dest = FrameWithUsage(mDevice, Traits(k420SemiPlanarUV, 64, 32),
                                               static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite));
    // Pausing keeps the work pending, so the hold on the source can be observed. From here to the
    // release the test must not leave early, or the queue would stay paused; that is why a missing
    // factory releases it first and hr is asserted only afterwards.
    MTLSoftwareGPUTesting::PauseQueues();
    const CAbstractFrameConversion conversion(
        CAbstractFrameConversionSource(kFrameAliasModeBlit, source->GetSpec(), nullptr),
        CAbstractFrameConversionDest(kFrameOpModeAssign, dest->GetSpec(), nullptr), CImageConversionOptions(), 0);
    // The registered instance for CoreVideo sources.
    int32_t cost = 0;
    const CAbstractFrameConversion named(
        CAbstractFrameConversionSource(kFrameAliasModeBlit, source->GetSpec(), nullptr),
        CAbstractFrameConversionDest(kFrameOpModeAssign, MetalSpec(Traits(k420SemiPlanarUV, 64, 32)), nullptr),
        CImageConversionOptions(), 0);
    const CAbstractFrameConversionNodeFactory* factory =
        CAbstractFrameConversionNodeFactory::FindSingleStep(named, mHub->GetConverter().get(), &cost);
    if (!factory) {
        MTLSoftwareGPUTesting::ReleaseQueues();
        FAIL() << "no factory";
    }
    EXPECT_STREQ(factory->GetName(), "MetalToMetalShaderBlit");
    // A CoreVideo source costs 60 against 50 for a Metal source, although the factory has the same
    // name.
    EXPECT_EQ(cost, 60);
    const CAbstractFrameConversionNodePtr node = factory->MakeNode({&conversion, cost, nullptr, nullptr});
    CAbstractFrameConversionRunState state(&conversion, mHub->GetConverter());
    CAbstractFramePtr destination(dest);
    const AFResult hr = node->Perform(state, source, destination, 0);
    // The alias (a read hold) lives in the pending work.
    AFResult code = 0;
    // Asking for a write mapping must fail while the pending work holds the source for reading.
    // The outcome is kept in a bool and checked after the release; a mapping that did succeed
    // would end with this statement.
    const bool writableWhilePending = static_cast<bool>(source->Map(kFrameMapModeWrite, 0, &code));
    MTLSoftwareGPUTesting::ReleaseQueues();
    MTLSoftwareGPUTesting::WaitUntilIdle();
    ASSERT_EQ(hr, 0);
    EXPECT_FALSE(writableWhilePending);
    EXPECT_EQ(CountMarked(*dest, 0, kKernelMark), 64 * 32);
    // Once the handler has run the hold is gone, and the same request succeeds.
    EXPECT_TRUE(static_cast<bool>(source->Map(kFrameMapModeWrite, 0, &code)));
}

// Only the luma kernel is in the library.
class ShaderBlitMissingKernel : public ShaderBlit {
protected:
    // LumaKernel runs before the base class is constructed, so it is static and uses no member of
    // the fixture.
    ShaderBlitMissingKernel() : ShaderBlit({"UMVBlit_Vertex", "UMVBlit_*", LumaKernel()}) {}
    static std::string LumaKernel()
    {
        // The name is computed from the same formats and sizes that the test converts, with 0 for
        // the luma plane. The manifest then lists exactly the kernel that the node will ask for,
        // with no wildcard that would match the chroma kernel as well.
        return CMetalShaderConfig(CImageConversionPars(Traits(kBGRA, 64, 32), Traits(k420SemiPlanarUV, 64, 32),
                                                       CImageConversionOptions()),
                                  0)
            .GetFunctionName(false);
    }
};

// Luma is encoded before the chroma kernel is found to be missing. The call reports the failure,
// yet the finished part is still committed: plane 0 is marked completely and plane 1 not at all. A
// caller that gets this error must therefore expect a partly written destination.
TEST_F(ShaderBlitMissingKernel, EarlierPlanesAreStillCommitted)
{
    const CMetalFramePtr source = FrameWithUsage(mDevice, Traits(kBGRA, 64, 32), MTLTextureUsageShaderRead);
    const CMetalFramePtr dest = FrameWithUsage(mDevice, Traits(k420SemiPlanarUV, 64, 32),
                                               static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite));
    EXPECT_EQ(Run(CAbstractFramePtr(source), CAbstractFramePtr(dest)), static_cast<AFResult>(0x8000FFFF));
    EXPECT_EQ(mLogger->CountLines(5, "Error 8000FFFF during conversion (Line:1868)."), 1u);
    EXPECT_EQ(CountMarked(*dest, 0, kKernelMark), 64 * 32);
    EXPECT_EQ(CountMarked(*dest, 1, kKernelMark), 0);
    // The completion handler of the committed part has run too, so the failure leaves no frames
    // held.
    EXPECT_EQ(CMetalCompletionHandler::GetOutstandingCount(), 0);
}

} // namespace
