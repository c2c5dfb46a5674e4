// Presenting a 1080p NV12 CoreVideo frame as a Metal frame (texture views
// of its planes through the texture cache), and finding a built render
// pipeline again, each beside memcpy of the frame's bytes.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchPeers.h"

#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/metal/MTLShaderFunctionRegistry.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferFrame.h"
#include "portable-core/frames/metal/CMetalCoreVideoAliasingDevice.h"
#include "portable-core/frames/metal/CMetalRenderPipeline.h"
#include "portable-core/objects/CrossModuleDynCast.h"

namespace {

// Measures two operations that reuse existing objects, wrapping a CoreVideo frame in Metal
// textures and requesting a render pipeline a second time, against a plain copy of the frame's
// bytes. Environment sets up the software device, the shader functions, the aliasing device and
// one NV12 frame on first use, and the benchmarks share them. Both measured operations go through
// the same aliasing device, while the copy needs only the frame's size.
constexpr uint64_t kRegistryID = 0x1000;
// Matches the UMVBlit_* wildcard that is both registered and listed in the manifest below; a name
// outside it would have no function behind it.
const char kFragment[] = "UMVBlit_Base_12_float_sample_true";

// The software GPU with one device and a shader bundle in a temporary
// folder, for the whole program.
struct BenchEnvironment {
    BenchEnvironment()
    {
        auto& registry = MTLShaderFunctionRegistry::GetInstance();
        // The shader bodies are placeholders: the benchmarks here request pipelines but draw
        // nothing with them, so only the names matter.
        registry.RegisterVertex("UMVBlit_Vertex", [](const MTLVertexStageIn&, MTLVertexStageOut&) {});
        registry.RegisterFragment("UMVBlit_*", [](const MTLFragmentStageIn&, float color[4]) { color[0] = 1; });
        char pattern[] = "/tmp/metal-bench-XXXXXX";
        folder = mkdtemp(pattern);
        // The manifest has to list the same names as the registrations above. The temporary stream
        // closes the file at the end of the statement.
        std::ofstream(folder + "/default.metallib") << "metallib-manifest 1\nUMVBlit_Vertex\nUMVBlit_*\n";
        setenv("PONTARO_MAIN_BUNDLE_RESOURCES", folder.c_str(), 1);
        MTLSoftwareGPUTesting::SetDevices({{"Bench GPU", kRegistryID, false, "", true, true}});

        const CCoreVideoLibraryPtr coreVideoLibrary(new CCoreVideoLibrary(nullptr));
        const CCoreVideoAdapterIDPtr adapter(
            new CCoreVideoAdapterID(kGPUManufacturerApple, "Bench GPU", coreVideoLibrary, kRegistryID, nullptr));
        const CCountedPtr<CCoreVideoFrameDevice> coreVideo(new CCoreVideoFrameDevice(adapter));
        device = CMetalCoreVideoAliasingDevicePtr(
            new CMetalCoreVideoAliasingDevice(CMetalLibraryPtr(new CMetalLibrary(nullptr)), coreVideo, adapter));
        CImageTraits traits;
        traits.mFormat.mPixelFormat = k420SemiPlanarUV;
        traits.mWidth = 1920;
        traits.mHeight = 1080;
        traits.mPixelAspectRatio = 1.0;
        // MakeFrame returns a general frame; the cast gives the pixel-buffer type, whose pixel
        // buffer BM_MemcpyFrameBytes asks for its size.
        frame = coreVideo
                    ->MakeFrame(CAbstractFrameSpec(kFrameTypeCoreVideo, CCountedPtr<CAbstractAdapterID>(adapter),
                                                   traits, kFrameMapModeReadWrite, kFrameSubtypeCVIOSurface))
                    .DynamicCast<CCoreVideoPixelBufferFrame>();
    }
    ~BenchEnvironment()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string folder;
    CMetalCoreVideoAliasingDevicePtr device;
    CCountedPtr<CCoreVideoPixelBufferFrame> frame;
};

BenchEnvironment& Environment()
{
    // Whichever benchmark calls first pays for the setup, outside its timed loop. The folder is
    // removed when this object is destroyed at exit.
    static BenchEnvironment environment;
    return environment;
}

void BM_AliasNV12AsMetal(benchmark::State& state)
{
    BenchEnvironment& environment = Environment();
    CAbstractAliasingPars pars;
    pars.mDevice = CAbstractFrameDevicePtr(environment.device);
    for (auto _ : state) {
        AFResult code = 0;
        // Lock and Metal frame both live for one iteration. The frame is declared later and so
        // released first, while the lock is still held, and both releases are part of the measured
        // time.
        const CAbstractFrameLockedPtr lock = environment.frame->LockForAliasing(true, 0, pars, false, &code);
        CMetalFramePtr metal;
        code = CMetalCoreVideoAliasingDevice::MakeAliasedFrame(metal, environment.device, lock, nullptr);
        if (code != 0 || !metal) {
            state.SkipWithError("aliasing failed");
            break;
        }
        benchmark::DoNotOptimize(metal.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AliasNV12AsMetal);

void BM_CachedRenderPipeline(benchmark::State& state)
{
    BenchEnvironment& environment = Environment();
    // The first request is made outside the timing, so the cost of building the pipeline is not
    // counted. It has to use the same four arguments as the loop, or the loop's first pass would
    // ask for a different pipeline.
    if (!environment.device->GetRenderPipeline("UMVBlit_Vertex", kFragment, MTLPixelFormatBGRA8Unorm, 0)) {
        state.SkipWithError("no pipeline");
        return;
    }
    for (auto _ : state) {
        CCountedPtr<CMetalRenderPipeline> pipeline =
            environment.device->GetRenderPipeline("UMVBlit_Vertex", kFragment, MTLPixelFormatBGRA8Unorm, 0);
        benchmark::DoNotOptimize(pipeline.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CachedRenderPipeline);

void BM_MemcpyFrameBytes(benchmark::State& state)
{
    // The size comes from the pixel buffer and not from width and height, so any padding it counts
    // is copied as well.
    const size_t bytes = CVPixelBufferGetDataSize(Environment().frame->GetPixelBuffer());
    // Both vectors are written when constructed, so first-touch page faults do not fall into the
    // timed loop.
    std::vector<unsigned char> source(bytes, 1);
    std::vector<unsigned char> target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        // Makes the compiler treat the copied bytes as observed; otherwise it could drop the
        // memcpy, as nothing reads the target.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemcpyFrameBytes);

}  // namespace

PONTARO_BENCH_PEER("1080p NV12 CoreVideo frame aliased as a Metal frame vs memcpy of its bytes", "BM_AliasNV12AsMetal",
                   "BM_MemcpyFrameBytes");
PONTARO_BENCH_PEER("cached GetRenderPipeline vs memcpy of a 1080p NV12 frame", "BM_CachedRenderPipeline",
                   "BM_MemcpyFrameBytes");
