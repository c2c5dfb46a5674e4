#include "engine/buffers/KTAVMemoryPoolRAM.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// One 1080p frame in YUY2.
constexpr long long kFrameBytes = 1920 * 1080 * 2;

// The threaded runs share one pool, as the engine's threads do.
void BM_PoolAllocateRelease1080p(benchmark::State& state)
{
    static KTAVMemoryPoolRAM pool("MEMPOOL RAM", 240, 4096);
    for (auto _ : state) {
        unsigned char* block = pool.Allocate("bench", kFrameBytes, true);
        benchmark::DoNotOptimize(block);
        pool.Release(block);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolAllocateRelease1080p)->ThreadRange(1, 4);

void BM_MallocFree1080p(benchmark::State& state)
{
    for (auto _ : state) {
        void* block = std::malloc(kFrameBytes);
        benchmark::DoNotOptimize(block);
        // Touch one byte so the allocation is not elided.
        static_cast<unsigned char*>(block)[0] = 1;
        std::free(block);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MallocFree1080p)->ThreadRange(1, 4);

// The pool with 40 live entries of mixed size classes ahead of the frame's.
void BM_PoolAllocateReleaseMixedEntries(benchmark::State& state)
{
    KTAVMemoryPoolRAM pool("MEMPOOL RAM", 240, 4096);
    unsigned char* held[40];
    for (int i = 0; i < 40; ++i)
        held[i] = pool.Allocate("held", (i % 3 == 0) ? 8192 : (i % 3 == 1) ? 2097152 : 12582912, true);
    pool.Release(pool.Allocate("warm-up", kFrameBytes, true));
    for (auto _ : state) {
        unsigned char* block = pool.Allocate("bench", kFrameBytes, true);
        benchmark::DoNotOptimize(block);
        pool.Release(block);
    }
    for (unsigned char* block : held)
        pool.Release(block);
}
BENCHMARK(BM_PoolAllocateReleaseMixedEntries);

} // namespace
