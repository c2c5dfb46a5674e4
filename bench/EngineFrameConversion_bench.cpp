// The engine's frame conversion on 1080p engine RAM buffers (NV12 to BGRA,
// YUY2 to NV12: MakeFrameForBuffer for both buffers and the converter's
// Convert) beside the CPU converter called directly on the same planes (the
// two timed in turns), and libswscale on the same bytes, in the same run. Also: building the hub,
// the first search of a conversion and the teardown, in milliseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "BenchPeers.h"

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/frames/KTAVFrameBridge.h"
#include "engine/frames/KTAVFrameConversion.h"
#include "engine/frames/KTAVFrameResults.h"
#include "engine/manager/KTAVManager.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// The engine with its RAM pool, made once.
void EngineWithRAMPool()
{
    static const bool sReady = [] {
        KTAVManager::GetInstance()->CreateMemoryPoolRAM();
        return true;
    }();
    (void)sReady;
}

KTAVVideoBufferPtr Buffer(KTAVFourCC fourCC)
{
    EngineWithRAMPool();
    const KTAVVideoFormat format(KTAVVideoFormat::MakeSize(kWidth, kHeight), fourCC, 709, 60.0);
    KTAVVideoBufferPtr buffer = KTAVVideoBuffer::GetVideoBuffer_RAM("bench", format, 0, true);
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVMediaBufferWriteLock lock(buffer, &ram);
    for (int64_t i = 0; i < ram->GetCapacity(); ++i)
        ram->GetData()[i] = static_cast<uint8_t>(i * 13 + (i >> 11));
    return buffer;
}

std::unique_ptr<KTAVFrameConversion> MakeConversion()
{
    return std::make_unique<KTAVFrameConversion>(CAbstractFrameSpec(), CManagedFrameConversion::kStoreGiven,
                                                 kFrameAliasModeBlit, kFrameOpModeAssignOrConstruct, nullptr,
                                                 nullptr, CImageConversionOptions());
}

KTAVFrameConversion& Conversion()
{
    static const std::unique_ptr<KTAVFrameConversion> sConversion = MakeConversion();
    return *sConversion;
}

KTAVFourCC CodeOf(int which, bool output)
{
    if (which == 0)
        return output ? KTAVMakeFourCC("BGRA") : KTAVMakeFourCC("NV12");
    return output ? KTAVMakeFourCC("NV12") : KTAVMakeFourCC("YUY2");
}

// Ours (both buffers wrapped, then the hub converter's Convert) and the CPU
// converter called directly on the same planes, timed in turns (one frame a
// turn), so both see the same machine and the same memory.
void BM_EngineConvertTurns(benchmark::State& state)
{
    const KTAVVideoBufferPtr input = Buffer(CodeOf(int(state.range(0)), false));
    const KTAVVideoBufferPtr output = Buffer(CodeOf(int(state.range(0)), true));
    KTAVFrameConversion& conversion = Conversion();
    bool failed = false;
    auto ours = [&] {
        const CKTAVFramePtr source = conversion.MakeFrameForBuffer(input);
        const CKTAVFramePtr dest = conversion.MakeFrameForBuffer(output);
        conversion.mOptions = CImageConversionOptions();
        const AFResult af = conversion.GetConverter()->Convert(CAbstractFramePtr(source), CAbstractFramePtr(dest),
                                                               conversion, nullptr, "bench", nullptr);
        failed = failed || !KTAVResultFromAFResult(static_cast<uint32_t>(af)).Succeeded();
    };

    // The direct call on the same storage: its locks are let go at once (the
    // storage stays alive through the pointers), so that ours can map the
    // buffers in its turns; one thread, so nothing writes meanwhile.
    CImageBufferSpec source;
    CImageBufferSpec dest;
    static_cast<CImageTraits&>(source) = MakeImageTraitsForVideoFormat(input->GetVideoFormat());
    static_cast<CImageTraits&>(dest) = MakeImageTraitsForVideoFormat(output->GetVideoFormat());
    std::shared_ptr<KTAVBufferRAM> in;
    std::shared_ptr<KTAVBufferRAM> out;
    {
        KTAVMediaBufferReadLock readLock(input, &in);
        KTAVMediaBufferWriteLock writeLock(output, &out);
    }
    CImageBufferSpec::AssignAdjacentPlanes(source, in->GetData(), 0);
    CImageBufferSpec::AssignAdjacentPlanes(dest, out->GetData(), 0);
    QVBasicConverter converter(nullptr);
    const CImageConversionOptions options;
    auto direct = [&] { failed = failed || converter.Convert(source, dest, options) <= 0; };

    {
        PontaroBenchTurns turns(state, 1.0);
        for (auto _ : state)
            turns.Turn(ours, direct);
    }
    if (failed)
        state.SkipWithError("conversion failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineConvertTurns)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Swscale(benchmark::State& state)
{
    const bool nv12 = state.range(0) == 0;
    const AVPixelFormat from = nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUYV422;
    const AVPixelFormat to = nv12 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_NV12;
    const KTAVVideoBufferPtr input = Buffer(CodeOf(int(state.range(0)), false));
    const KTAVVideoBufferPtr output = Buffer(CodeOf(int(state.range(0)), true));
    std::shared_ptr<KTAVBufferRAM> in;
    std::shared_ptr<KTAVBufferRAM> out;
    KTAVMediaBufferReadLock readLock(input, &in);
    KTAVMediaBufferWriteLock writeLock(output, &out);
    uint8_t* inPlanes[4];
    int inStrides[4];
    uint8_t* outPlanes[4];
    int outStrides[4];
    av_image_fill_arrays(inPlanes, inStrides, in->GetData(), from, kWidth, kHeight, 1);
    av_image_fill_arrays(outPlanes, outStrides, out->GetData(), to, kWidth, kHeight, 1);
    SwsContext* context =
        sws_getContext(kWidth, kHeight, from, kWidth, kHeight, to, SWS_POINT, nullptr, nullptr, nullptr);
    for (auto _ : state)
        sws_scale(context, inPlanes, inStrides, 0, kHeight, outPlanes, outStrides);
    sws_freeContext(context);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Swscale)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A hub built from nothing, the first search of a scaled conversion, and the
// teardown with the last conversion; reported in milliseconds.
void BM_HubBuildFirstSearchAndTeardown(benchmark::State& state)
{
    const KTAVVideoBufferPtr input = Buffer(KTAVMakeFourCC("NV12"));
    const KTAVVideoFormat small(KTAVVideoFormat::MakeSize(1280, 720), KTAVMakeFourCC("UYVY"), 709, 60.0);
    const KTAVVideoBufferPtr output = KTAVVideoBuffer::GetVideoBuffer_RAM("bench", small, 0, true);
    for (auto _ : state) {
        auto conversion = MakeConversion();
        const CKTAVFramePtr source = conversion->MakeFrameForBuffer(input);
        const CKTAVFramePtr dest = conversion->MakeFrameForBuffer(output);
        conversion->mOptions.mScalingMode = kResampleHigh;
        benchmark::DoNotOptimize(conversion->GetConverter()->Convert(CAbstractFramePtr(source),
                                                                     CAbstractFramePtr(dest), *conversion, nullptr,
                                                                     "bench", nullptr));
    }
}
BENCHMARK(BM_HubBuildFirstSearchAndTeardown)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

PONTARO_BENCH_PEER("Engine conversion 1080p NV12->BGRA vs direct kernel", "BM_EngineConvertTurns/0/manual_time",
                   "BM_EngineConvertTurns/0/manual_time:peer");
PONTARO_BENCH_PEER("Engine conversion 1080p YUY2->NV12 vs direct kernel", "BM_EngineConvertTurns/1/manual_time",
                   "BM_EngineConvertTurns/1/manual_time:peer");
PONTARO_BENCH_PEER("Engine conversion 1080p NV12->BGRA vs libswscale", "BM_EngineConvertTurns/0/manual_time",
                   "BM_Swscale/0");
PONTARO_BENCH_PEER("Engine conversion 1080p YUY2->NV12 vs libswscale", "BM_EngineConvertTurns/1/manual_time",
                   "BM_Swscale/1");
