// 1080p NV12 CPU frames taken from and returned to a frame store, beside
// malloc of the same bytes with one write per 4 KiB page and free.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "BenchPeers.h"

#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "portable-core/frames/memory/CMemoryBufferDevice.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr size_t kFrameBytes = 3110400;
constexpr size_t kPageBytes = 4096;

// NV12 with every plane allocated at exactly the picture's size.
CAbstractFrameSpec NV12Spec()
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = 12;
    traits.mWidth = kWidth;
    traits.mHeight = kHeight;
    for (int plane = 0; plane < 4; ++plane) {
        traits.mPlaneAllocWidth[plane] = kWidth;
        traits.mPlaneAllocHeight[plane] = kHeight;
    }
    return CAbstractFrameSpec(kFrameTypeMemoryBuffer, GetCPUAdapterID(), traits, kFrameMapModeReadWrite,
                              kFrameSubtypeDefault);
}

CAbstractFrameStorePtr NewStore()
{
    const CAbstractFrameDevicePtr device(new CMemoryBufferDevice(nullptr, nullptr));
    return CAbstractFrameStorePtr(new CAbstractFrameStore(device, NV12Spec(), "bench"));
}

void BM_StorePooledTakeRelease(benchmark::State& state)
{
    const CAbstractFrameStorePtr store = NewStore();
    store->AcquireFrame(true);  // the frame is made once and pooled
    for (auto _ : state) {
        CAbstractFramePtr frame = store->AcquireFrame(true);
        benchmark::DoNotOptimize(frame.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StorePooledTakeRelease);

// A new store's first take makes the frame and its block.
void BM_StoreFirstTake(benchmark::State& state)
{
    for (auto _ : state) {
        const CAbstractFrameStorePtr store = NewStore();
        CAbstractFramePtr frame = store->AcquireFrame(true);
        benchmark::DoNotOptimize(frame.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreFirstTake);

void BM_MallocTouchFree(benchmark::State& state)
{
    for (auto _ : state) {
        auto* bytes = static_cast<unsigned char*>(malloc(kFrameBytes));
        for (size_t offset = 0; offset < kFrameBytes; offset += kPageBytes)
            bytes[offset] = 1;
        benchmark::DoNotOptimize(bytes);
        free(bytes);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MallocTouchFree);

}  // namespace

PONTARO_BENCH_PEER("1080p NV12 pooled store take+release vs malloc+page writes+free", "BM_StorePooledTakeRelease",
                   "BM_MallocTouchFree");
PONTARO_BENCH_PEER("1080p NV12 first store take (makes the frame) vs malloc+page writes+free", "BM_StoreFirstTake",
                   "BM_MallocTouchFree");
