// The RAM pool's get and release of a 1080p frame beside malloc and free, on
// one, four and eight threads sharing the pool (as the engine's threads
// do). The first write into a fresh block, which is what a pool saves, is
// measured by KTAVMemoryPoolFresh_bench.cpp.
#include "engine/buffers/KTAVMemoryPoolRAM.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "BenchPeers.h"

namespace {

// One 1080p frame in YUY2.
constexpr long long kFrameBytes = 1920 * 1080 * 2;

KTAVMemoryPoolRAM& SharedPool()
{
    static KTAVMemoryPoolRAM pool("MEMPOOL RAM", 240, 4096);
    return pool;
}

// The owner name, held as the storage objects hold theirs.
const std::string kOwner = "bench";

void BM_PoolAllocateRelease1080p(benchmark::State& state)
{
    KTAVMemoryPoolRAM& pool = SharedPool();
    for (auto _ : state) {
        unsigned char* block = pool.Allocate(kOwner, kFrameBytes, true);
        // Touch one byte, as the malloc peer does.
        block[0] = 1;
        benchmark::DoNotOptimize(block);
        pool.Release(block);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolAllocateRelease1080p)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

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
BENCHMARK(BM_MallocFree1080p)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

// The pool with 40 live entries of mixed size classes ahead of the frame's.
void BM_PoolAllocateReleaseMixedEntries(benchmark::State& state)
{
    KTAVMemoryPoolRAM pool("MEMPOOL RAM", 240, 4096);
    unsigned char* held[40];
    for (int i = 0; i < 40; ++i)
        held[i] = pool.Allocate("held", (i % 3 == 0) ? 8192 : (i % 3 == 1) ? 2097152 : 12582912, true);
    pool.Release(pool.Allocate("warm-up", kFrameBytes, true));
    for (auto _ : state) {
        unsigned char* block = pool.Allocate(kOwner, kFrameBytes, true);
        block[0] = 1;
        benchmark::DoNotOptimize(block);
        pool.Release(block);
    }
    for (unsigned char* block : held)
        pool.Release(block);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolAllocateReleaseMixedEntries);

PONTARO_BENCH_PEER("RAM pool get+release of a 1080p frame vs malloc+free, 1 thread",
                   "BM_PoolAllocateRelease1080p/real_time/threads:1", "BM_MallocFree1080p/real_time/threads:1");
PONTARO_BENCH_PEER("RAM pool get+release of a 1080p frame vs malloc+free, 4 threads",
                   "BM_PoolAllocateRelease1080p/real_time/threads:4", "BM_MallocFree1080p/real_time/threads:4");
PONTARO_BENCH_PEER("RAM pool get+release of a 1080p frame vs malloc+free, 8 threads",
                   "BM_PoolAllocateRelease1080p/real_time/threads:8", "BM_MallocFree1080p/real_time/threads:8");
PONTARO_BENCH_PEER("RAM pool get+release behind 40 entries of mixed sizes vs malloc+free",
                   "BM_PoolAllocateReleaseMixedEntries", "BM_MallocFree1080p/real_time/threads:1");

} // namespace
