// The frame converter's hot path: a cached tree run between two given CPU
// frames through the hub, beside the image converter called directly on the
// same buffers and libswscale doing the same conversion. The first search of
// the 1080p NV12 to 720p UYVY resample is reported in milliseconds.

#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstring>

#include "BenchPeers.h"
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/frames/memory/CMemoryBufferFrame.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "tests/support/frames/CTestCPUHub.h"

namespace {

struct Case {
    int32_t ours;
    int32_t theirs;
};

// 0: NV12 to BGRA, 1: YUY2 to NV12, at 1920x1080.
const Case kFrom[2] = {{k420SemiPlanarUV, AV_PIX_FMT_NV12}, {k422YUYV, AV_PIX_FMT_YUYV422}};
const Case kTo[2] = {{kBGRA, AV_PIX_FMT_BGRA}, {k420SemiPlanarUV, AV_PIX_FMT_NV12}};

CCountedPtr<CMemoryBufferFrame> MakeFrame(const CTestCPUHub& hub, int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1;
    const CAbstractFramePtr frame = hub.GetDeviceSet()->MakeFrame(
        CAbstractFrameSpec(kFrameTypeMemoryBuffer, nullptr, traits, kFrameMapModeReadWrite, kFrameSubtypeDefault));
    CCountedPtr<CMemoryBufferFrame> memory = frame.DynamicCast<CMemoryBufferFrame>();
    const CImageBufferSpec& spec = memory->GetBufferSpec();
    for (int plane = 0; plane < GetPlaneCount(format); ++plane)
        std::memset(spec.mPlanes[plane], 0x5A + plane, static_cast<size_t>(spec.GetPlaneByteSize(plane)));
    return memory;
}

struct Setup {
    CTestCPUHubPtr hub{new CTestCPUHub(nullptr)};
    CCountedPtr<CMemoryBufferFrame> source;
    CCountedPtr<CMemoryBufferFrame> dest;
    explicit Setup(int index)
        : source(MakeFrame(*hub, kFrom[index].ours, 1920, 1080)), dest(MakeFrame(*hub, kTo[index].ours, 1920, 1080))
    {
    }
};

void BM_HubConvert(benchmark::State& state)
{
    Setup setup(static_cast<int>(state.range(0)));
    const CAbstractFrameConversion open;
    const CAbstractFramePtr source = setup.source;
    const CAbstractFramePtr dest = setup.dest;
    if (setup.hub->GetConverter()->Convert(source, dest, open, nullptr, nullptr, nullptr) != 0)
        state.SkipWithError("the hub refused the conversion");
    for (auto _ : state) {
        setup.hub->GetConverter()->Convert(source, dest, open, nullptr, nullptr, nullptr);
        benchmark::ClobberMemory();
    }
}

void BM_DirectConvert(benchmark::State& state)
{
    Setup setup(static_cast<int>(state.range(0)));
    QVBasicConverter converter(nullptr);
    const CImageConversionOptions options;
    for (auto _ : state) {
        converter.Convert(setup.source->GetBufferSpec(), setup.dest->GetBufferSpec(), options);
        benchmark::ClobberMemory();
    }
}

void BM_Swscale(benchmark::State& state)
{
    const int index = static_cast<int>(state.range(0));
    Setup setup(index);
    const CImageBufferSpec& in = setup.source->GetBufferSpec();
    const CImageBufferSpec& out = setup.dest->GetBufferSpec();
    SwsContext* sws = sws_getContext(1920, 1080, static_cast<AVPixelFormat>(kFrom[index].theirs), 1920, 1080,
                                     static_cast<AVPixelFormat>(kTo[index].theirs), SWS_POINT, nullptr, nullptr,
                                     nullptr);
    const uint8_t* inPlanes[4] = {in.mPlanes[0], in.mPlanes[1]};
    const int inStrides[4] = {static_cast<int>(in.GetPlaneRowBytes(0)), static_cast<int>(in.GetPlaneRowBytes(1))};
    uint8_t* outPlanes[4] = {out.mPlanes[0], out.mPlanes[1]};
    const int outStrides[4] = {static_cast<int>(out.GetPlaneRowBytes(0)), static_cast<int>(out.GetPlaneRowBytes(1))};
    for (auto _ : state) {
        sws_scale(sws, inPlanes, inStrides, 0, 1080, outPlanes, outStrides);
        benchmark::ClobberMemory();
    }
    sws_freeContext(sws);
}

// One search per fresh hub; the time is the first Convert, which searches.
void BM_FirstResampleSearch(benchmark::State& state)
{
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CTestCPUHubPtr hub(new CTestCPUHub(nullptr));
        const CAbstractFramePtr source = MakeFrame(*hub, k420SemiPlanarUV, 1920, 1080);
        const CAbstractFramePtr dest = MakeFrame(*hub, k422UYVY, 1280, 720);
        CAbstractFrameConversion conversion;
        conversion.mOptions.mScalingMode = kResampleHigh;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        hub->GetConverter()->GetConversionTree(
            CAbstractFrameConversion(
                CAbstractFrameConversionSource(kFrameAliasModeAliasOrBlit, source->GetSpec(), nullptr),
                CAbstractFrameConversionDest(kFrameOpModeAssignOrConstruct, dest->GetSpec(), nullptr),
                conversion.mOptions),
            4, "bench");
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["first_search_ms"] = totalMs / static_cast<double>(state.iterations());
}

BENCHMARK(BM_HubConvert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectConvert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Swscale)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstResampleSearch)->Iterations(5)->Unit(benchmark::kMillisecond);

PONTARO_BENCH_PEER("1080p NV12 to BGRA: hub Convert vs the image converter", "BM_HubConvert/0", "BM_DirectConvert/0");
PONTARO_BENCH_PEER("1080p YUY2 to NV12: hub Convert vs the image converter", "BM_HubConvert/1", "BM_DirectConvert/1");
PONTARO_BENCH_PEER("1080p NV12 to BGRA: hub Convert vs swscale", "BM_HubConvert/0", "BM_Swscale/0");
PONTARO_BENCH_PEER("1080p YUY2 to NV12: hub Convert vs swscale", "BM_HubConvert/1", "BM_Swscale/1");

} // namespace
