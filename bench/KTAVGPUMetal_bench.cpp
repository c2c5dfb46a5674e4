// The software GPU's uploads and downloads of a 1080p YUY2 frame against a
// memcpy of the same bytes, and the colour fill of a 4K NV12 picture against
// a memset of the same size. Prints frames per second and the ratios.
#include "engine/buffers/KTAVGPUManager.h"
#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/Metal_GPUBuffer.h"
#include "engine/manager/KTAVManager.h"

#include "BenchPeers.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
// Two bytes a pixel: 1920 * 1080 * 2 = 4,147,200. Starting from a size_t makes the whole product
// size_t.
constexpr size_t kYUY2Bytes = size_t{kWidth} * kHeight * 2;
// A full luma plane plus half as much chroma: 3840 * 2160 * 3 / 2 = 12,441,600. Multiplying by 3
// before halving keeps the integer division exact.
constexpr size_t kNV12Bytes4K = size_t{3840} * 2160 * 3 / 2;

// Initialises the GPU manager before asking it for entry 0. The result is null when there is no
// such GPU or it is not a KTAVGPUMetal, and callers must test for that before use.
std::shared_ptr<KTAVGPUMetal> OpenGPU()
{
    KTAVManager::GetInstance();
    KTAVGPUManager::GetInstance()->Init();
    std::shared_ptr<KTAVGPUInterface> gpu;
    KTAVGPUManager::GetInstance()->GetGPU(0, &gpu);
    return std::dynamic_pointer_cast<KTAVGPUMetal>(gpu);
}

KTAVVideoFormat YUY2Format()
{
    return KTAVVideoFormat(KTAVVideoFormat::MakeSize(kWidth, kHeight), KTAVMakeFourCC("YUY2"), 709, 60.0);
}

void FramesPerSecond(benchmark::State& state)
{
    // kIsRate makes the library divide the count by the elapsed time, which is wall time here
    // because the benchmarks in this group use UseRealTime. 120 iterations in 2 seconds show as
    // 60.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CopyFromRAM_1080p_YUY2(benchmark::State& state)
{
    auto gpu = OpenGPU();
    if (!gpu) {
        state.SkipWithError("no software GPU");
        return;
    }
    // Filling the vector touches its pages, so the first timed copy does not pay for mapping them.
    std::vector<uint8_t> picture(kYUY2Bytes, 0x80);
    // One buffer serves every iteration, which keeps the NewBuffer and FreeBuffer calls out of the
    // timing.
    Metal_GPUBuffer* buffer = gpu->NewBuffer(0, {});
    const KTAVVideoFormat format = YUY2Format();
    for (auto _ : state) {
        gpu->CopyFromRAM(-1, picture.data(), format, buffer);
        benchmark::ClobberMemory();
    }
    gpu->FreeBuffer(buffer);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kYUY2Bytes));
    FramesPerSecond(state);
}
// UseRealTime measures wall time, so work done on other threads counts as well. It also appends
// /real_time to the reported name, which the peer pairs below have to spell out.
BENCHMARK(BM_CopyFromRAM_1080p_YUY2)->UseRealTime();

void BM_CopyToRAM_1080p_YUY2(benchmark::State& state)
{
    auto gpu = OpenGPU();
    if (!gpu) {
        state.SkipWithError("no software GPU");
        return;
    }
    std::vector<uint8_t> picture(kYUY2Bytes, 0x80);
    std::vector<uint8_t> back(kYUY2Bytes);
    Metal_GPUBuffer* buffer = gpu->NewBuffer(0, {});
    // One upload ahead of the loop gives the buffer a picture to read back; only the downloads are
    // timed.
    gpu->CopyFromRAM(-1, picture.data(), YUY2Format(), buffer);
    for (auto _ : state) {
        // The size goes in by pointer, so it is set to the full capacity of 4,147,200 bytes each
        // time and no iteration depends on what an earlier call left there.
        int64_t size = static_cast<int64_t>(back.size());
        gpu->CopyToRAM(-1, buffer, back.data(), &size);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    gpu->FreeBuffer(buffer);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kYUY2Bytes));
    FramesPerSecond(state);
}
BENCHMARK(BM_CopyToRAM_1080p_YUY2)->UseRealTime();

void BM_Memcpy_1080p_YUY2(benchmark::State& state)
{
    std::vector<uint8_t> from(kYUY2Bytes, 0x80);
    // The vector zeroes its storage, so the destination pages are already mapped when the copying
    // starts, as they are for the download's target.
    std::vector<uint8_t> to(kYUY2Bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kYUY2Bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kYUY2Bytes));
    FramesPerSecond(state);
}
BENCHMARK(BM_Memcpy_1080p_YUY2)->UseRealTime();

void BM_FillWithColor_4K_NV12(benchmark::State& state)
{
    // The RAM pool is created ahead of the request for a RAM picture below.
    KTAVManager::GetInstance()->CreateMemoryPoolRAM();
    KTAVVideoFormat format(KTAVVideoFormat::MakeSize(3840, 2160), KTAVMakeFourCC("NV12"), 709, 60.0);
    // The picture is obtained once and repainted in place, so the loop times the fill and not the
    // allocation.
    auto picture = KTAVVideoBuffer::GetVideoBuffer_RAM("bench", format, 0, false);
    for (auto _ : state) {
        picture->FillWithColor(255, 128, 0, 255);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kNV12Bytes4K));
    FramesPerSecond(state);
}
BENCHMARK(BM_FillWithColor_4K_NV12)->UseRealTime();

void BM_Memset_4K_NV12(benchmark::State& state)
{
    // Same byte count as the NV12 picture, already touched by the vector's zeroing, so the memset
    // runs over mapped memory.
    std::vector<uint8_t> picture(kNV12Bytes4K);
    for (auto _ : state) {
        std::memset(picture.data(), 0x80, picture.size());
        benchmark::DoNotOptimize(picture.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kNV12Bytes4K));
    FramesPerSecond(state);
}
BENCHMARK(BM_Memset_4K_NV12)->UseRealTime();

// These names must match the reported ones exactly, including the /real_time suffix.
PONTARO_BENCH_PEER("software GPU copy from RAM of a 1080p YUY2 picture vs memcpy", "BM_CopyFromRAM_1080p_YUY2/real_time",
                   "BM_Memcpy_1080p_YUY2/real_time");
PONTARO_BENCH_PEER("software GPU copy to RAM of a 1080p YUY2 picture vs memcpy", "BM_CopyToRAM_1080p_YUY2/real_time",
                   "BM_Memcpy_1080p_YUY2/real_time");
PONTARO_BENCH_PEER("software GPU colour fill of a 4K NV12 picture vs memset", "BM_FillWithColor_4K_NV12/real_time",
                   "BM_Memset_4K_NV12/real_time");

} // namespace
