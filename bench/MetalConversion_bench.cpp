// 1080p BGRA to NV12 through the Metal shader blit on the software GPU, on
// the compute path and on the render path, beside the CPU converter and
// libswscale on the same picture; prints each time and its ratio to
// libswscale.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "BenchMsPerFrame.h"
#include "BenchPeers.h"
#include "platform/metal/MTLTexture.h"
#include "platform/metal/MTLTextureDescriptor.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/frames/core/CAbstractSupportFactory.h"
#include "portable-core/frames/corevideo/CCoreVideoAdapterID.h"
#include "portable-core/frames/corevideo/CCoreVideoFrameDevice.h"
#include "portable-core/frames/corevideo/CCoreVideoLibrary.h"
#include "portable-core/frames/metal/CMetalCoreVideoAliasingDevice.h"
#include "portable-core/frames/metal/CMetalFrame.h"
#include "portable-core/frames/metal/CMetalLibrary.h"
#include "portable-core/frames/metal/CMetalLibraryLoaderSet.h"
#include "portable-core/frames/metal/CMetalSpawningDeviceSet.h"
#include "portable-core/frames/metal/MetalSpanModifiers.h"
#include "portable-core/frames/metal/MetalTextureDescriptors.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "tests/support/frames/CTestCPUHub.h"
#include "tests/support/frames/CTestCPUStatics.h"

namespace {

// Bench holds one set of inputs and outputs, built by Shared on the first call and reused by each
// benchmark. The two shader benchmarks go through BM_ShaderBlit and differ only in the usage flags
// of the destination textures. The CPU converter and libswscale read the same source bytes from
// plain memory and write into the same luma and chroma vectors. Nothing compares the outputs; only
// the time is taken.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr uint64_t kGPU = 0x1000;
// Describes a full-size picture in the given format. The four plane entries get the same 1920 by
// 1080 allocation whatever the format, so the NV12 chroma entry also carries the full height here.
CImageTraits Traits(int32_t format)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = kWidth;
    traits.mHeight = kHeight;
    traits.mPixelAspectRatio = 1.0;
    // Sets sixteen one bits from the alpha shift upwards; the unsigned literal keeps the shift
    // free of signed overflow.
    traits.mFlags = 0xFFFFu << kImageFlagAlphaShift;
    for (int p = 0; p < 4; ++p) {
        traits.mPlaneAllocWidth[p] = kWidth;
        traits.mPlaneAllocHeight[p] = kHeight;
    }
    return traits;
}

struct Bench {
    Bench()
    {
        // mkdtemp writes the chosen name over the six X characters, so the pattern has to be a
        // writable array and not a string literal.
        char pattern[] = "/tmp/metal-conversion-bench-XXXXXX";
        folder = mkdtemp(pattern);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before any library object below is constructed.
        std::ofstream(folder + "/default.metallib") << "metallib-manifest 1\nUMVBlit_Vertex\nUMVBlit_*\nUMVConvert_*\n";
        // The value 1 replaces a setting already in the environment. The change is process-wide
        // and is not undone on exit.
        setenv("PONTARO_MAIN_BUNDLE_RESOURCES", folder.c_str(), 1);
        MTLSoftwareGPUTesting::SetDevices({{"Bench GPU", kGPU, false, "", true, true}});
        (void)AreMetalConversionNodesRegistered();
        const CCountedPtr<CAbstractSupportFactory> factory(new CAbstractSupportFactory(nullptr));
        const CAbstractLibraryLoaderSetPtr libraries(new CMetalLibraryLoaderSet(nullptr));
        const CAbstractSpawningDeviceSetPtr set(new CMetalSpawningDeviceSet(factory, libraries, nullptr, true));
        hub = CTestCPUHubPtr(new CTestCPUHub(UAbstractStaticsPtr(new CTestCPUStatics(nullptr)), set));
        const CCoreVideoLibraryPtr library(new CCoreVideoLibrary(nullptr));
        // The name and the registry ID repeat those given to SetDevices above; change them
        // together.
        adapter = CCoreVideoAdapterIDPtr(new CCoreVideoAdapterID(kGPUManufacturerIntel, "Bench GPU", library, kGPU, nullptr));
        const CCountedPtr<CCoreVideoFrameDevice> coreVideo(new CCoreVideoFrameDevice(adapter));
        device = CMetalCoreVideoAliasingDevicePtr(
            new CMetalCoreVideoAliasingDevice(CMetalLibraryPtr(new CMetalLibrary(nullptr)), coreVideo, nullptr));

        // The size_t factor comes first so that the whole product is computed in size_t: 4 x 1920
        // x 1080 = 8294400 bytes.
        bgraBytes.resize(size_t{4} * kWidth * kHeight);
        // x counts bytes, not pixels, so the four channels of a pixel differ: the first pixel is
        // 0, 7, 14, 21. The cast keeps the value modulo 256; x = 40, y = 10 gives 310, stored as
        // 54.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < 4 * kWidth; ++x)
                bgraBytes[size_t(y) * 4 * kWidth + x] = static_cast<uint8_t>(x * 7 + y * 3);
        lumaBytes.resize(size_t{kWidth} * kHeight);
        // Chroma is 540 rows of 1920 bytes, each row holding 960 interleaved pairs: 1036800 bytes,
        // half of luma.
        chromaBytes.resize(size_t{kWidth} * kHeight / 2);
        // Frame reads device and adapter, so these calls have to stay below the lines that set
        // them.
        bgra = Frame(Traits(kBGRA), MTLTextureUsageShaderRead);
        const MTLTexture& texture = *bgra->textures[0].get();
        // One block copy fills the texture, which relies on its rows lying back to back at 7680
        // bytes each. A texture with padded rows would need a copy per row.
        std::memcpy(const_cast<MTLTexture&>(texture).GetBytes(), bgraBytes.data(), bgraBytes.size());
        // Shader-write usage makes this the destination for the compute benchmark; the one below
        // has render-target usage instead. The formats and sizes are the same, so usage alone
        // separates the two.
        nv12Compute = Frame(Traits(k420SemiPlanarUV),
                            static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite));
        nv12Render = Frame(Traits(k420SemiPlanarUV),
                           static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget));
    }
    // Runs at program exit, because the only instance is a function-local static. The error_code
    // overload reports a failed removal without throwing out of the destructor.
    ~Bench()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Derives one texture descriptor per plane from the spec, sets the wanted usage on each and
    // creates the textures from them. The frame gets an empty lock pointer, since its textures are
    // made here and do not alias another frame.
    CMetalFramePtr Frame(const CImageTraits& traits, MTLTextureUsage usage)
    {
        const CAbstractFrameSpec spec(kFrameTypeMetal, adapter, traits, kFrameMapModeReadWrite, kFrameSubtypeDefault);
        TBarebonesLazyArray<MTLTextureDescriptorEncap> descriptors;
        MakeMetalTextureDescriptors(spec, descriptors);
        TBarebonesLazyArray<MTLTextureEncap> textures;
        for (int32_t p = 0; p < descriptors.GetCount(); ++p) {
            // A copy, so that changing the usage leaves the descriptor in the array as it was.
            MTLTextureDescriptor descriptor = *descriptors[p].get();
            descriptor.usage = usage;
            textures.Append(MTLTextureEncap(MTLTexture::Make(descriptor)));
        }
        return CMetalFramePtr(new CMetalFrame(device, spec, textures, CAbstractFrameLockedPtr()));
    }

    std::string folder;
    CTestCPUHubPtr hub;
    CCoreVideoAdapterIDPtr adapter;
    CMetalCoreVideoAliasingDevicePtr device;
    std::vector<uint8_t> bgraBytes;
    std::vector<uint8_t> lumaBytes;
    std::vector<uint8_t> chromaBytes;
    // Members are destroyed in reverse order, so the frames give up their references before the
    // device, adapter and hub members do.
    CMetalFramePtr bgra;
    CMetalFramePtr nv12Compute;
    CMetalFramePtr nv12Render;
};

Bench& Shared()
{
    // Built on the first call, before the timed loop of whichever benchmark runs first. Even a run
    // of BM_Swscale alone therefore sets up the Metal objects.
    static Bench bench;
    return bench;
}

// One conversion: the node's Perform, then the wait for the GPU work.
void BM_ShaderBlit(benchmark::State& state, const CMetalFramePtr& dest)
{
    Bench& bench = Shared();
    // The node and the run state below are handed the address of this object, so it must stay
    // alive until the timing is over.
    const CAbstractFrameConversion conversion(
        CAbstractFrameConversionSource(kFrameAliasModeBlit, bench.bgra->GetSpec(), nullptr),
        CAbstractFrameConversionDest(kFrameOpModeAssign, dest->GetSpec(), nullptr), CImageConversionOptions(), 0);
    int32_t cost = 0;
    const CAbstractFrameConversionNodeFactory* factory =
        CAbstractFrameConversionNodeFactory::FindSingleStep(conversion, bench.hub->GetConverter().get(), &cost);
    // SkipWithError only marks the run as failed; the return is needed to keep the null factory
    // from being used.
    if (!factory) {
        state.SkipWithError("no node");
        return;
    }
    const CAbstractFrameConversionNodePtr node = factory->MakeNode({&conversion, cost, nullptr, nullptr});
    CAbstractFrameConversionRunState run(&conversion, bench.hub->GetConverter());
    TimedPerFrame(state, [&] {
        // Perform gets a new handle for each frame, so a change it might make to the handle does
        // not carry over to the next one.
        CAbstractFramePtr destination(dest);
        if (node->Perform(run, CAbstractFramePtr(bench.bgra), destination, 0) != 0)
            state.SkipWithError("conversion failed");
        // Without this wait the time would cover little more than handing over the work, and one
        // frame's work could run into the next measurement.
        MTLSoftwareGPUTesting::WaitUntilIdle();
    });
}

void BM_ShaderBlitCompute(benchmark::State& state)
{
    BM_ShaderBlit(state, Shared().nv12Compute);
}

void BM_ShaderBlitRender(benchmark::State& state)
{
    BM_ShaderBlit(state, Shared().nv12Render);
}

void BM_CPUConverter(benchmark::State& state)
{
    Bench& bench = Shared();
    QVBasicConverter converter(nullptr);
    CImageBufferSpec in;
    // Assigns only the base part of the buffer spec; the plane pointers are set separately below.
    static_cast<CImageTraits&>(in) = Traits(kBGRA);
    in.mPlanes[0] = bench.bgraBytes.data();
    CImageBufferSpec out;
    static_cast<CImageTraits&>(out) = Traits(k420SemiPlanarUV);
    out.mPlanes[0] = bench.lumaBytes.data();
    out.mPlanes[1] = bench.chromaBytes.data();
    const CImageConversionOptions options;
    TimedPerFrame(state, [&] { converter.Convert(in, out, options); });
}

void BM_Swscale(benchmark::State& state)
{
    Bench& bench = Shared();
    // Input and output have the same size, so the work is colour conversion and chroma reduction,
    // not scaling of the picture.
    SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGRA, kWidth, kHeight, AV_PIX_FMT_NV12,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
    const uint8_t* inPlanes[4] = {bench.bgraBytes.data()};
    // Strides are in bytes: 7680 for BGRA. Both NV12 planes use 1920, because a chroma row has
    // half the pairs at two bytes each.
    const int inStrides[4] = {4 * kWidth};
    uint8_t* outPlanes[4] = {bench.lumaBytes.data(), bench.chromaBytes.data()};
    const int outStrides[4] = {kWidth, kWidth};
    TimedPerFrame(state,
                  [&] { sws_scale(sws, inPlanes, inStrides, 0, kHeight, outPlanes, outStrides); });
    sws_freeContext(sws);
}

BENCHMARK(BM_Swscale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CPUConverter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShaderBlitCompute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShaderBlitRender)->Unit(benchmark::kMillisecond);

// Peers are named by strings that have to match the registered function names; renaming a
// benchmark means changing them here too.
PONTARO_BENCH_PEER("1080p BGRA to NV12, CPU converter vs libswscale", "BM_CPUConverter", "BM_Swscale");
PONTARO_BENCH_PEER("1080p BGRA to NV12, compute shader on the software GPU vs libswscale", "BM_ShaderBlitCompute", "BM_Swscale");
PONTARO_BENCH_PEER("1080p BGRA to NV12, render shader on the software GPU vs libswscale", "BM_ShaderBlitRender", "BM_Swscale");

}  // namespace
