// 1080p NV12 CoreVideo frames taken from and returned to a pixel-buffer pool
// store, beside malloc of the same bytes with every 4 KiB page written once
// and free.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "BenchPeers.h"

#include "platform/corevideo/CVPixelBuffer.h"
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferFrame.h"
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferPoolStore.h"

namespace {

// Two separately timed cases share one store recipe: the first acquires and drops a frame per
// iteration, the second mallocs a block sized from a frame of an equally configured store. They
// don't run in turns; only the names registered at the end pair them.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr size_t kPageBytes = 4096;

CCoreVideoPixelBufferPoolStorePtr NewStore()
{
    const CCoreVideoLibraryPtr library(new CCoreVideoLibrary(nullptr));
    const CCoreVideoAdapterIDPtr adapter(new CCoreVideoAdapterID(
        kGPUManufacturerApple, "Bench GPU", library, CCoreVideoAdapterID::kMultiplexRegistryID, nullptr));
    const CCoreVideoFrameDevicePtr device(new CCoreVideoFrameDevice(adapter));
    CImageTraits traits;
    traits.mFormat.mPixelFormat = k420SemiPlanarUV;
    traits.mWidth = kWidth;
    traits.mHeight = kHeight;
    traits.mPixelAspectRatio = 1.0;
    const CAbstractFrameSpec spec(kFrameTypeCoreVideo, nullptr, traits, kFrameMapModeReadWrite, kFrameSubtypeDefault);
    return CCoreVideoPixelBufferPoolStorePtr(new CCoreVideoPixelBufferPoolStore(device, spec, "bench"));
}

// The same bytes the pool's buffer holds.
size_t BufferBytes(const CCoreVideoPixelBufferPoolStorePtr& store)
{
    const CAbstractFramePtr frame = store->AcquireFrame(true);
    // Asking the buffer itself counts any row padding; the bare picture is 1920 * 1080 * 3 / 2 =
    // 3,110,400 bytes.
    return CVPixelBufferGetDataSize(static_cast<CCoreVideoPixelBufferFrame*>(frame.get())->GetPixelBuffer());
}

void BM_PoolStoreTakeRelease(benchmark::State& state)
{
    const CCoreVideoPixelBufferPoolStorePtr store = NewStore();
    // The discarded frame is destroyed at the end of this statement, before timing starts.
    store->AcquireFrame(true);  // the pool makes its buffer once
    for (auto _ : state) {
        // The frame dies at the end of each iteration, so its release is timed too.
        CAbstractFramePtr frame = store->AcquireFrame(true);
        benchmark::DoNotOptimize(frame.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolStoreTakeRelease);

void BM_MallocTouchFree(benchmark::State& state)
{
    const size_t bytes = BufferBytes(NewStore());
    for (auto _ : state) {
        auto* block = static_cast<unsigned char*>(malloc(bytes));
        // One write per page makes the system back it with memory; 3,110,400 bytes would take 760
        // writes.
        for (size_t offset = 0; offset < bytes; offset += kPageBytes)
            block[offset] = 1;
        benchmark::DoNotOptimize(block);
        free(block);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MallocTouchFree);

}  // namespace

// Neither case has arguments or manual time, so the names carry no suffix.
PONTARO_BENCH_PEER("1080p NV12 pool store take+release vs malloc+page writes+free", "BM_PoolStoreTakeRelease",
                   "BM_MallocTouchFree");
