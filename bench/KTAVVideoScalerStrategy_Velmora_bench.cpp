// The frame-library scaling strategy (algorithm 2) called directly, 1080p
// to 720p "UYVY" from "NV12" and from "YUY2", beside libswscale's bicubic
// scale of the same bars in one call and beside the colour-space transform
// strategy (algorithm 0) at quality 2. Reported: milliseconds per frame.

#include "engine/manager/KTAVManager.h"
#include "engine/processing/KTAVVideoScalerStrategy_MainConcept.h"
#include "engine/processing/KTAVVideoScalerStrategy_Velmora.h"
#include "tests/support/KTAVScalerReference.h"
#include "tests/support/KTAVTestColorBars.h"
#include "BenchPeers.h"

#include <benchmark/benchmark.h>

namespace {

// The benchmark argument indexes this array, so /0 in a benchmark's name means NV12 and /1 means
// YUY2. Reordering the entries would leave the peer titles at the end of the file describing the
// wrong source.
constexpr KTAVFourCC kSources[] = {KTAVMakeFourCC("NV12"), KTAVMakeFourCC("YUY2")};

KTAVVideoBufferPtr Output()
{
    const KTAVVideoFormat format(KTAVVideoFormat::MakeSize(1280, 720), KTAVMakeFourCC("UYVY"), 709, 60.0);
    return KTAVVideoBuffer::GetVideoBuffer_RAM("bench", format, 0, true);
}

// Both strategies share this body, so they differ only in the type under test. The strategy, the
// bars and the one output buffer are made before the loop and reused, which keeps their
// construction out of the time per frame.
template <class Strategy>
void RunStrategy(benchmark::State& state)
{
    KTAVManager::GetInstance()->CreateMemoryPoolRAM();
    Strategy strategy;
    const auto bars = KTAVTestColorBars(kSources[state.range(0)], 1920, 1080);
    const KTAVVideoBufferPtr out = Output();
    for (auto _ : state) {
        if (!strategy.Scale(bars, out, 2).Succeeded()) {
            // SkipWithError marks the run as failed but does not leave the loop body, hence the
            // break.
            state.SkipWithError("the strategy refused the frame");
            break;
        }
    }
}

void BM_VelmoraScale(benchmark::State& state) { RunStrategy<KTAVVideoScalerStrategy_Velmora>(state); }
void BM_MainConceptScale(benchmark::State& state) { RunStrategy<KTAVVideoScalerStrategy_MainConcept>(state); }

void BM_SwscaleBicubic(benchmark::State& state)
{
    KTAVManager::GetInstance()->CreateMemoryPoolRAM();
    const KTAVFourCC fourCC = kSources[state.range(0)];
    const auto bars = KTAVTestColorBars(fourCC, 1920, 1080);
    std::shared_ptr<KTAVBufferRAM> ram;
    // The lock fills ram and has to outlive the loop, because the plane pointers in `in` point
    // into that memory.
    KTAVMediaBufferReadLock lock(bars, &ram);
    const AVPixelFormat from = KTAVScalerReferenceFormat(fourCC);
    uint8_t* in[4];
    int inStrides[4];
    // Alignment 1 means rows without padding: NV12 gets two strides of 1920 with chroma starting
    // at byte 2073600, YUY2 a single stride of 3840.
    av_image_fill_arrays(in, inStrides, ram->GetData(), from, 1920, 1080, 1);
    std::vector<uint8_t> picture(size_t{2} * 1280 * 720);
    uint8_t* outPlanes[4] = {picture.data()};
    int outStrides[4] = {2 * 1280};
    for (auto _ : state) {
        // Making and freeing the context inside the loop counts its setup in each frame's time.
        SwsContext* context =
            sws_getContext(1920, 1080, from, 1280, 720, AV_PIX_FMT_UYVY422, SWS_BICUBIC, nullptr, nullptr, nullptr);
        sws_scale(context, in, inStrides, 0, 1080, outPlanes, outStrides);
        sws_freeContext(context);
        benchmark::DoNotOptimize(picture.data());
    }
}

BENCHMARK(BM_VelmoraScale)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwscaleBicubic)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainConceptScale)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// These names must match the registered function plus its argument. Both sides are separate
// benchmarks here, not turns within one.
PONTARO_BENCH_PEER("Frame-library strategy, 1080p NV12 to 720p UYVY, vs libswscale bicubic", "BM_VelmoraScale/0",
                   "BM_SwscaleBicubic/0");
PONTARO_BENCH_PEER("Frame-library strategy, 1080p YUY2 to 720p UYVY, vs libswscale bicubic", "BM_VelmoraScale/1",
                   "BM_SwscaleBicubic/1");
PONTARO_BENCH_PEER("Frame-library strategy, 1080p NV12 to 720p UYVY, vs algorithm 0 at quality 2",
                   "BM_VelmoraScale/0", "BM_MainConceptScale/0");

} // namespace
