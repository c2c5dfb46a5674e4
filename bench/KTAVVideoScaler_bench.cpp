// The video scaler unit on the NDI sink's road (quality 1 into "UYVY"):
// 1080p "YUY2" to 1280x720 (a sink with a 720-line maximum) and 2160p
// "NV12" to 1080p, beside libswscale scaling the same bars directly with
// the same filter. Reported: frames per second of each.

#include "engine/manager/KTAVManager.h"
#include "engine/processing/KTAVVideoScaler.h"
#include "engine/processing/KTAVVideoScalerStrategyFactory.h"
#include "tests/support/KTAVScalerReference.h"
#include "tests/support/KTAVTestColorBars.h"
#include "tests/support/KTAVUnitHarness.h"
#include "BenchPeers.h"

#include <benchmark/benchmark.h>

namespace {

struct Road {
    KTAVFourCC fourCC;
    int32_t fromWidth, fromHeight, toWidth, toHeight;
};

// The benchmark argument picks the entry: 0 shrinks by 1.5 on each axis, 1 by 2, and both keep
// 16:9. The peer titles at the end rely on this order.
constexpr Road kRoads[] = {
    {KTAVMakeFourCC("YUY2"), 1920, 1080, 1280, 720},
    {KTAVMakeFourCC("NV12"), 3840, 2160, 1920, 1080},
};

void BM_VideoScalerUnit(benchmark::State& state)
{
    const Road& road = kRoads[state.range(0)];
    KTAVManager::GetInstance()->CreateMemoryPoolRAM();
    // The strategies are installed before the scaler is created and started.
    KTAVVideoScalerStrategyFactory::Install();
    KTAVUnitHarness<KTAVVideoScaler> scaler(KTAVFilterCreationDescriptor{2, false});
    // Quality, format and size are all set before Init and Run, so the loop meets a scaler that is
    // already configured.
    scaler->SetQuality(1);
    scaler->SetDestinationFourCC("UYVY");
    scaler->SetDestinationSize(KTCSizeInteger{road.toWidth, road.toHeight});
    // Run is tried only when Init succeeded; either failure ends the benchmark before a frame is
    // sent.
    if (!scaler.Init().Succeeded() || !scaler.Run().Succeeded()) {
        state.SkipWithError("the scaler did not start");
        return;
    }
    auto& out = scaler.Collect(0);
    auto bars = KTAVTestColorBars(road.fourCC, road.fromWidth, road.fromHeight);
    for (auto _ : state) {
        if (!scaler->InputMediaBufferReceived(scaler.In(0), 0, bars).Succeeded()) {
            state.SkipWithError("a frame failed");
            break;
        }
        // Dropping the collected output after each frame keeps results from piling up over the
        // run; the call is part of the measured time.
        out.Clear();
    }
    // kIsRate divides the count by the measured time, so 200 iterations in 2 seconds show as 100.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LibswscaleDirect(benchmark::State& state)
{
    const Road& road = kRoads[state.range(0)];
    KTAVManager::GetInstance()->CreateMemoryPoolRAM();
    auto bars = KTAVTestColorBars(road.fourCC, road.fromWidth, road.fromHeight);
    std::shared_ptr<KTAVBufferRAM> ram;
    // Held to the end of the function, since sws_scale reads through pointers into the locked
    // memory on each iteration.
    KTAVMediaBufferReadLock lock(bars, &ram);
    const AVPixelFormat from = KTAVScalerReferenceFormat(road.fourCC);
    uint8_t* in[4];
    int inStrides[4];
    // With unpadded rows, the 2160p NV12 chroma plane begins at byte 3840 * 2160 = 8294400.
    av_image_fill_arrays(in, inStrides, ram->GetData(), from, road.fromWidth, road.fromHeight, 1);
    // UYVY takes two bytes per pixel in one plane, so the 1080p road needs 4147200 bytes and the
    // other entries of outPlanes stay null.
    std::vector<uint8_t> picture(static_cast<size_t>(2 * road.toWidth * road.toHeight));
    uint8_t* outPlanes[4] = {picture.data()};
    int outStrides[4] = {2 * road.toWidth};
    for (auto _ : state) {
        // The context is rebuilt for each frame, so the fps below includes its setup as well as
        // the scaling.
        SwsContext* context = sws_getContext(road.fromWidth, road.fromHeight, from, road.toWidth, road.toHeight,
                                             AV_PIX_FMT_UYVY422, SWS_BILINEAR, nullptr, nullptr, nullptr);
        sws_scale(context, in, inStrides, 0, road.fromHeight, outPlanes, outStrides);
        sws_freeContext(context);
        benchmark::DoNotOptimize(picture.data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_VideoScalerUnit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibswscaleDirect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Each pair joins the two benchmarks run with the same argument, hence the same road.
PONTARO_BENCH_PEER("Scaler unit, 1080p YUY2 to 720p UYVY at quality 1, vs libswscale", "BM_VideoScalerUnit/0",
                   "BM_LibswscaleDirect/0");
PONTARO_BENCH_PEER("Scaler unit, 2160p NV12 to 1080p UYVY at quality 1, vs libswscale", "BM_VideoScalerUnit/1",
                   "BM_LibswscaleDirect/1");

} // namespace
