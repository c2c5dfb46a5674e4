// The NDI sink's video path at 1080p60 "YUY2": each frame goes through the
// sink (pair swap into its UYVY buffer) into the stand-in NDI runtime, which
// copies it, as a receiver-connected sink does, in turns with libswscale
// turning the same frame from yuyv422 into uyvy422.
// Then the pair swap alone, on a frame's bytes from DRAM-sized buffers (a
// new pair of buffers each turn, out of several frames' worth), beside
// libyuv's byte shuffle and memcpy of the same bytes in turns.

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/core/KTAVApplicationFolders.h"
#include "engine/manager/KTAVManager.h"
#include "engine/processing/KTAVVideoBufferConverter.h"
#include "engine/processing/KTAVVideoMixer.h"
#include "engine/processing/KTAVVideoScaler.h"
#include "engine/processing/KTAVVideoScalerStrategyFactory.h"
#include "engine/sinks/KTAVSinkNDI.h"
#include "engine/units/KTAVUnitTypeRegistry.h"
#include "platform/ndi/testing/NDIRuntimeTesting.h"
#include "tests/support/KTAVTestColorBars.h"
#include "BenchPeers.h"
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/kernels/PlaneRows.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}
#include <libyuv/planar_functions.h>

#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

std::shared_ptr<KTAVVideoBuffer> Frame()
{
    auto frame = KTAVTestColorBars(KTAVMakeFourCC("YUY2"), kWidth, kHeight);
    frame->GetVideoFormat()->mFrameRate = 60.0;
    frame->SetTimestamp(KTAVTimestamp(1000));
    frame->SetDuration(KTAVDuration(16667));
    return frame;
}

// The sink's whole path (the pair swap into its UYVY buffer, the send into
// the stand-in runtime and its check and copy of the picture) and
// libswscale's yuyv422 to uyvy422 of the same frame with one context made
// beforehand, in turns.
void BM_NDISinkYUY2VsLibswscale(benchmark::State& state)
{
    const std::string folder = std::string(PONTARO_NDI_RUNTIME_FOLDER) + "/standin";
    setenv("NDI_RUNTIME_DIR_V3", folder.c_str(), 1);
    NDIRuntimeTesting runtime(folder);
    if (!runtime.IsOpen()) {
        state.SkipWithError("no stand-in runtime");
        return;
    }
    runtime.Reset();
    runtime.SetReceivers(1);
    SetApplicationNames("pontaro", "Pontaro", "Pontaro");
    KTAVManager::GetInstance()->CreateMemoryPoolRAM();
    KTAVVideoScalerStrategyFactory::Install();
    KTAVUnitTypeRegistry& registry = KTAVUnitTypeRegistry::GetInstance();
    registry.RegisterFilter<KTAVVideoScaler>(2);
    registry.RegisterFilter<KTAVVideoBufferConverter>(3);
    registry.RegisterFilter<KTAVVideoMixer>(4);

    auto sink = std::make_shared<KTAVSinkNDI>(KTAVSinkCreationDescriptor{8, 0, false, true});
    if (!sink->Init().Succeeded() || !sink->SetUnitState(KTAVUnitStateRunning).Succeeded()) {
        state.SkipWithError("the sink did not start");
        return;
    }
    // Sound first, so that the start gate lets the pictures through.
    const KTAVAudioFormat sound(48000, 2, KTAVAudioSampleTypeFloat, 0);
    std::vector<float> silence(1920, 0.0f);
    auto block = KTAVAudioBuffer::GetAudioBuffer("tone", 7680, sound, silence.data(), 7680);
    block->SetTimestamp(KTAVTimestamp(1000));
    sink->InputMediaBufferReceived(nullptr, 1, block);

    auto frame = Frame();
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVMediaBufferReadLock lock(frame, &ram);
    const uint8_t* in[4] = {ram->GetData()};
    const int inStrides[4] = {2 * kWidth};
    std::vector<uint8_t> picture(static_cast<size_t>(2 * kWidth * kHeight));
    uint8_t* out[4] = {picture.data()};
    const int outStrides[4] = {2 * kWidth};
    SwsContext* context = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUYV422, kWidth, kHeight, AV_PIX_FMT_UYVY422,
                                         SWS_POINT, nullptr, nullptr, nullptr);
    bool sent = true;
    {
        PontaroBenchTurns turns(state, 1.0);
        for (auto _ : state) {
            turns.Turn(
                [&] { sent = sent && sink->InputMediaBufferReceived(nullptr, 0, frame).GetCode() == KTAVResult::Ok; },
                [&] {
                    sws_scale(context, in, inStrides, 0, kHeight, out, outStrides);
                    benchmark::DoNotOptimize(picture.data());
                });
        }
    }
    sws_freeContext(context);
    if (!sent)
        state.SkipWithError("a frame was not sent");
    else if (runtime.Counts().videos != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("the runtime did not get every frame");
    sink->Deinit();
}

// Frames' worth of bytes well beyond the caches, walked in turn.
struct FrameBytes {
    static constexpr size_t kBytes = size_t{2} * kWidth * kHeight;
    static constexpr int kFrames = 16;
    FrameBytes() : in(kBytes * kFrames), out(kBytes * kFrames)
    {
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<uint8_t>(i * 7);
    }
    const uint8_t* Source(int turn) const { return in.data() + kBytes * static_cast<size_t>(turn % kFrames); }
    uint8_t* Destination(int turn) { return out.data() + kBytes * static_cast<size_t>((turn + 5) % kFrames); }
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
};

void BM_SwapPairsVsLibyuvShuffle(benchmark::State& state)
{
    FrameBytes bytes;
    const PlaneRowRunner rows(NoxCpuInfo.featureFlags);
    static const uint8_t kOrder[16] = {1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14};
    int turn = 0;
    PontaroBenchTurns turns(state, 1.0);
    for (auto _ : state) {
        ++turn;
        turns.Turn([&] { rows.Run(kPlaneSwapPairs, bytes.Destination(turn), bytes.Source(turn), kWidth * kHeight, false); },
                   [&] {
                       libyuv::ARGBShuffle(bytes.Source(turn + 3), 2 * kWidth, bytes.Destination(turn + 3), 2 * kWidth,
                                           kOrder, kWidth / 2, kHeight);
                   });
    }
}

void BM_SwapPairsVsMemcpy(benchmark::State& state)
{
    FrameBytes bytes;
    const PlaneRowRunner rows(NoxCpuInfo.featureFlags);
    int turn = 0;
    PontaroBenchTurns turns(state, 1.0);
    for (auto _ : state) {
        ++turn;
        turns.Turn([&] { rows.Run(kPlaneSwapPairs, bytes.Destination(turn), bytes.Source(turn), kWidth * kHeight, false); },
                   [&] { std::memcpy(bytes.Destination(turn + 3), bytes.Source(turn + 3), FrameBytes::kBytes); });
    }
}

BENCHMARK(BM_NDISinkYUY2VsLibswscale)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwapPairsVsLibyuvShuffle)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwapPairsVsMemcpy)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

PONTARO_BENCH_PEER("NDI sink, 1080p60 YUY2 sent as UYVY into the runtime, vs libswscale yuyv422 to uyvy422",
                   "BM_NDISinkYUY2VsLibswscale/iterations:200/manual_time",
                   "BM_NDISinkYUY2VsLibswscale/iterations:200/manual_time:peer");
PONTARO_BENCH_PEER("YUY2 to UYVY pair swap of a 1080p frame, vs libyuv ARGBShuffle",
                   "BM_SwapPairsVsLibyuvShuffle/iterations:200/manual_time",
                   "BM_SwapPairsVsLibyuvShuffle/iterations:200/manual_time:peer");
PONTARO_BENCH_PEER("YUY2 to UYVY pair swap of a 1080p frame, vs memcpy of its bytes",
                   "BM_SwapPairsVsMemcpy/iterations:200/manual_time",
                   "BM_SwapPairsVsMemcpy/iterations:200/manual_time:peer");

} // namespace
