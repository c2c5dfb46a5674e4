// 1080p BGRA to NV12 through the CUDA plain and texture nodes on the stand-in
// driver's host kernels, beside the CPU converter and libswscale on the same
// picture; prints each time and its ratio to libswscale.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "BenchMsPerFrame.h"
#include "BenchPeers.h"
#include "platform/cuda/testing/CudaSimTesting.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/frames/cuda/CCudaFrame.h"
#include "portable-core/frames/cuda/CudaBGRAToCudaNV12PlainBlit.h"
#include "portable-core/frames/cuda/CudaConversionNodeFactories.h"
#include "portable-core/frames/cuda/CudaRGB32ToCudaSemiPlanarTexBlit.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "portable-core/objects/CrossModuleDynCast.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Bench {
    Bench()
    {
        const std::string path = std::string(PONTARO_CUDA_DRIVER_FOLDER) + "/full/libcudasim.so";
        setenv(CCudaLibrary::kDriverPathVariable, path.c_str(), 1);
        handle = dlopen(path.c_str(), RTLD_NOW);
        auto defaults = reinterpret_cast<CudaSimDefaultConfigFn>(dlsym(handle, kCudaSimDefaultConfigName));
        auto configure = reinterpret_cast<CudaSimConfigureFn>(dlsym(handle, kCudaSimConfigureName));
        CudaSimConfig config{};
        defaults(&config);
        config.deviceCount = 1;
        std::strcpy(config.devices[0].name, "Bench GPU");
        config.devices[0].major = 7;
        config.devices[0].minor = 5;
        config.devices[0].memoryBytes = 1ull << 32;
        configure(&config);
        CCudaLibraryPtr library(new CCudaLibrary(nullptr));
        CCudaAdapterIDPtr adapter(new CCudaAdapterID(kGPUManufacturerNVIDIA, "Bench GPU", library, 0, nullptr));
        device = new CCudaFrameDevice(adapter);
        bgra = Make(7);
        nv12 = Make(12);
        const CImageBufferSpec& spec = bgra->GetOnDeviceSpec().mBufferSpec;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < 4 * kWidth; ++x)
                spec.mPlanes[0][y * spec.GetPlaneRowBytes(0) + x] = static_cast<uint8_t>(x * 7 + y * 3);
        conversion = CAbstractFrameConversion(
            CAbstractFrameConversionSource(kFrameAliasModeBlit, bgra->GetSpec(), nullptr),
            CAbstractFrameConversionDest(kFrameOpModeAssign, nv12->GetSpec(), nullptr), CImageConversionOptions());
    }
    CCountedPtr<CCudaFrame> Make(int32_t format)
    {
        CImageTraits traits;
        traits.mFormat.mPixelFormat = format;
        traits.mWidth = kWidth;
        traits.mHeight = kHeight;
        const CAbstractFrameSpec spec(kFrameTypeCuda, device->GetAdapterID(), traits, kFrameMapModeTarget,
                                      kFrameSubtypeDefault);
        return CrossModuleCast<CCudaFrame>(device->MakeFrame(spec));
    }
    void* handle = nullptr;
    CCudaFrameDevicePtr device;
    CCountedPtr<CCudaFrame> bgra;
    CCountedPtr<CCudaFrame> nv12;
    CAbstractFrameConversion conversion;
};

Bench& Shared()
{
    static Bench bench;
    return bench;
}

template <class Node>
void BM_CudaNode(benchmark::State& state, const char* name)
{
    Bench& bench = Shared();
    static const CAbstractFrameConversionNodeFactoryKey key{};
    const TCudaNodeFactory<Node> factory(name, &key, 1);
    const CAbstractFrameConversionNodePtr node = factory.MakeNode({&bench.conversion, 1, nullptr, nullptr});
    CAbstractFrameConversionRunState run(&bench.conversion, nullptr);
    TimedPerFrame(state, [&] {
        CAbstractFramePtr destination(bench.nv12);
        if (node->Perform(run, CAbstractFramePtr(bench.bgra), destination, 0) != 0)
            state.SkipWithError("conversion failed");
    });
}

void BM_CudaPlainNode(benchmark::State& state)
{
    BM_CudaNode<CudaBGRAToCudaNV12PlainBlit>(state, "cuda plain node");
}

void BM_CudaTextureNode(benchmark::State& state)
{
    BM_CudaNode<CudaRGB32ToCudaSemiPlanarTexBlit>(state, "cuda texture node");
}

void BM_CPUConverter(benchmark::State& state)
{
    Bench& bench = Shared();
    QVBasicConverter converter(nullptr);
    const CImageConversionOptions options;
    TimedPerFrame(state, [&] {
        converter.Convert(bench.bgra->GetOnDeviceSpec().mBufferSpec, bench.nv12->GetOnDeviceSpec().mBufferSpec,
                          options);
    });
}

void BM_Swscale(benchmark::State& state)
{
    Bench& bench = Shared();
    const CImageBufferSpec& in = bench.bgra->GetOnDeviceSpec().mBufferSpec;
    const CImageBufferSpec& out = bench.nv12->GetOnDeviceSpec().mBufferSpec;
    SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGRA, kWidth, kHeight, AV_PIX_FMT_NV12, SWS_POINT,
                                     nullptr, nullptr, nullptr);
    const uint8_t* inPlanes[4] = {in.mPlanes[0]};
    const int inStrides[4] = {static_cast<int>(in.GetPlaneRowBytes(0))};
    uint8_t* outPlanes[4] = {out.mPlanes[0], out.mPlanes[1]};
    const int outStrides[4] = {static_cast<int>(out.GetPlaneRowBytes(0)), static_cast<int>(out.GetPlaneRowBytes(1))};
    TimedPerFrame(state,
                  [&] { sws_scale(sws, inPlanes, inStrides, 0, kHeight, outPlanes, outStrides); });
    sws_freeContext(sws);
}

BENCHMARK(BM_Swscale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CPUConverter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CudaPlainNode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CudaTextureNode)->Unit(benchmark::kMillisecond);

PONTARO_BENCH_PEER("1080p BGRA to NV12, CPU converter vs libswscale", "BM_CPUConverter", "BM_Swscale");
PONTARO_BENCH_PEER("1080p BGRA to NV12, CUDA plain node on the stand-in driver vs libswscale", "BM_CudaPlainNode", "BM_Swscale");
PONTARO_BENCH_PEER("1080p BGRA to NV12, CUDA texture node on the stand-in driver vs libswscale", "BM_CudaTextureNode", "BM_Swscale");

}  // namespace
