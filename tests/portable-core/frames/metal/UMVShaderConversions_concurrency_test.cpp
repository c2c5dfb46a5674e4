// Shader conversions from several threads on one device: the software GPU
// shades each pass's rows on several threads, the queue runs the passes,
// and every conversion gives the bytes one conversion alone gives.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/metal/MTLTexture.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/core/CAbstractSupportFactory.h"
#include "portable-core/frames/metal/CMetalCompletionHandler.h"
#include "portable-core/frames/metal/CMetalLibraryLoaderSet.h"
#include "portable-core/frames/metal/CMetalSpawningDeviceSet.h"
#include "portable-core/frames/metal/MetalSpanModifiers.h"
#include "portable-core/frames/metal/MetalTextureDescriptors.h"
#include "portable-core/frames/metal/shaders/UMVShaderFunctions.h"
#include "tests/portable-core/frames/metal/MetalTestSupport.h"
#include "tests/support/frames/CTestCPUHub.h"
#include "tests/support/frames/CTestCPUStatics.h"

namespace {

using namespace metaltest;

constexpr int kWidth = 128;
constexpr int kHeight = 96;
constexpr int kThreads = 4;

CImageTraits Traits(int32_t format)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = kWidth;
    traits.mHeight = kHeight;
    traits.mPixelAspectRatio = 1.0;
    for (int p = 0; p < 4; ++p) {
        traits.mPlaneAllocWidth[p] = kWidth;
        traits.mPlaneAllocHeight[p] = kHeight;
    }
    return traits;
}

// Builds a Metal frame with one texture per plane descriptor. The usage decides how a conversion
// can write into it: shader write for the compute path, render target for the render path.
CMetalFramePtr Frame(const CMetalFrameDevicePtr& device, int32_t format, MTLTextureUsage usage)
{
    const CAbstractFrameSpec spec(kFrameTypeMetal, MakeAdapter(kGPU1), Traits(format), kFrameMapModeReadWrite,
                                  kFrameSubtypeDefault);
    TBarebonesLazyArray<MTLTextureDescriptorEncap> descriptors;
    MakeMetalTextureDescriptors(spec, descriptors);
    TBarebonesLazyArray<MTLTextureEncap> textures;
    for (int32_t p = 0; p < descriptors.GetCount(); ++p) {
        // Works on a copy, so the usage changes for this texture while the descriptor list stays
        // as made.
        MTLTextureDescriptor descriptor = *descriptors[p].get();
        descriptor.usage = usage;
        textures.Append(MTLTextureEncap(MTLTexture::Make(descriptor)));
    }
    return CMetalFramePtr(new CMetalFrame(device, spec, textures, CAbstractFrameLockedPtr()));
}

std::vector<std::vector<uint8_t>> Planes(const CMetalFrame& frame)
{
    std::vector<std::vector<uint8_t>> planes;
    for (int32_t p = 0; p < frame.textures.GetCount(); ++p) {
        const MTLTexture& texture = *frame.textures[p].get();
        const size_t row = texture.width() * MTLPixelFormatBytesPerPixel(texture.pixelFormat());
        // Rows are packed without padding, so two frames of one format and size compare equal
        // exactly when their picture bytes do.
        std::vector<uint8_t> bytes(row * texture.height());
        texture.getBytes(bytes.data(), row, MTLRegionMake2D(0, 0, texture.width(), texture.height()), 0);
        planes.push_back(std::move(bytes));
    }
    return planes;
}

TEST(UMVShaderConversionRace, ConversionsFromSeveralThreadsGiveTheBytesOfOne)
{
    ScopedMetalEnvironment environment;
    // Has to follow the environment, which installs probe shaders that the real ones must replace.
    RegisterUMVShaderFunctions();
    const CCountedPtr<CAbstractSupportFactory> factory(new CAbstractSupportFactory(nullptr));
    const CAbstractLibraryLoaderSetPtr libraries(new CMetalLibraryLoaderSet(nullptr));
    const CAbstractSpawningDeviceSetPtr set(new CMetalSpawningDeviceSet(factory, libraries, nullptr, true));
    const CTestCPUHubPtr hub(new CTestCPUHub(UAbstractStaticsPtr(new CTestCPUStatics(nullptr)), set));
    const CMetalCoreVideoAliasingDevicePtr device = MakeAliasingDevice(kGPU1);

    const CMetalFramePtr source = Frame(device, kBGRA, MTLTextureUsageShaderRead);
    MTLTexture& picture = *source->textures[0].get();
    // A 128-pixel BGRA row is 512 bytes, and 512 * 7 is a multiple of 256, so the first term alone
    // would repeat the same row. Adding i / 512 raises each row by one code: row 0 starts at 0,
    // row 1 at 1.
    for (size_t i = 0; i < picture.GetBytesPerRow() * picture.height(); ++i)
        picture.GetBytes()[i] = static_cast<uint8_t>(i * 7 + i / 512);

    const MTLTextureUsage usages[2] = {
        static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite),
        static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget)};
    // Each call builds its own conversion, node and run state; concurrent calls share the source
    // frame and the hub. A missing factory comes back as -1, which the result checks on the main
    // thread then report.
    auto convert = [&](const CMetalFramePtr& dest) {
        const CAbstractFrameConversion conversion(
            CAbstractFrameConversionSource(kFrameAliasModeBlit, source->GetSpec(), nullptr),
            CAbstractFrameConversionDest(kFrameOpModeAssign, dest->GetSpec(), nullptr), CImageConversionOptions(), 0);
        int32_t cost = 0;
        const CAbstractFrameConversionNodeFactory* found =
            CAbstractFrameConversionNodeFactory::FindSingleStep(conversion, hub->GetConverter().get(), &cost);
        if (!found)
            return static_cast<AFResult>(-1);
        const CAbstractFrameConversionNodePtr node = found->MakeNode({&conversion, cost, nullptr, nullptr});
        CAbstractFrameConversionRunState state(&conversion, hub->GetConverter());
        CAbstractFramePtr destination(dest);
        return node->Perform(state, CAbstractFramePtr(source), destination, 0);
    };

    ASSERT_TRUE(AreMetalConversionNodesRegistered());
    // Made alone and on the compute path. Half of the threads render instead, so their bytes also
    // have to agree across the two paths.
    const CMetalFramePtr reference = Frame(device, k420SemiPlanarUV, usages[0]);
    ASSERT_EQ(convert(reference), 0);
    // The passes must have run before the planes are read.
    MTLSoftwareGPUTesting::WaitUntilIdle();
    const std::vector<std::vector<uint8_t>> expected = Planes(*reference);

    std::vector<CMetalFramePtr> dests;
    for (int i = 0; i < kThreads; ++i)
        dests.push_back(Frame(device, k420SemiPlanarUV, usages[i % 2]));
    // Sized before the threads start, so each thread writes an element of its own and the storage
    // does not move. An element left at -1 fails the check below.
    std::vector<AFResult> results(kThreads, -1);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it; the rest is captured by
    // reference and outlives the threads, which are joined below.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { results[i] = convert(dests[i]); });
    for (std::thread& thread : threads)
        thread.join();
    // Joining ends the submitting threads, not the GPU work they queued.
    MTLSoftwareGPUTesting::WaitUntilIdle();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(results[i], 0) << i;
        EXPECT_EQ(Planes(*dests[i]), expected) << i;
    }
    // The handlers of all five conversions, the reference and the four threads, must be gone by
    // now.
    EXPECT_EQ(CMetalCompletionHandler::GetOutstandingCount(), 0);
}

}  // namespace
