// The RAM pool's get and release of a 1080p frame beside malloc and free, on
// one, four and eight threads sharing the pool (as the engine's threads
// do), the two timed in turns. The first write into a fresh block, which is what a pool saves, is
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

// One get and release of the frame from the pool, and the peer's malloc and
// free of as many bytes; each touches one byte so nothing is elided.
void PoolGetRelease(KTAVMemoryPoolRAM& pool)
{
    unsigned char* block = pool.Allocate(kOwner, kFrameBytes, true);
    block[0] = 1;
    benchmark::DoNotOptimize(block);
    pool.Release(block);
}

void MallocFree()
{
    void* block = std::malloc(kFrameBytes);
    benchmark::DoNotOptimize(block);
    static_cast<unsigned char*>(block)[0] = 1;
    std::free(block);
}

// The calls of a turn on every thread.
constexpr int kCalls = 2000;

// Argument: threads sharing the pool, all getting at once, timed in turns
// with as many threads calling malloc and free.
void BM_PoolAllocateRelease1080p(benchmark::State& state)
{
    KTAVMemoryPoolRAM& pool = SharedPool();
    PontaroBenchThreadsInTurns(
        state, static_cast<int>(state.range(0)), kCalls, [&] { PoolGetRelease(pool); }, [] { MallocFree(); });
}
BENCHMARK(BM_PoolAllocateRelease1080p)->Arg(1)->Arg(4)->Arg(8)->UseManualTime();

// The pool with 40 live entries of mixed size classes ahead of the frame's.
void BM_PoolAllocateReleaseMixedEntries(benchmark::State& state)
{
    KTAVMemoryPoolRAM pool("MEMPOOL RAM", 240, 4096);
    unsigned char* held[40];
    for (int i = 0; i < 40; ++i)
        held[i] = pool.Allocate("held", (i % 3 == 0) ? 8192 : (i % 3 == 1) ? 2097152 : 12582912, true);
    pool.Release(pool.Allocate("warm-up", kFrameBytes, true));
    PontaroBenchCallsInTurns(state, kCalls, [&] { PoolGetRelease(pool); }, [] { MallocFree(); });
    for (unsigned char* block : held)
        pool.Release(block);
}
BENCHMARK(BM_PoolAllocateReleaseMixedEntries)->UseManualTime();

PONTARO_BENCH_PEER("RAM pool get+release of a 1080p frame vs malloc+free, 1 thread",
                   "BM_PoolAllocateRelease1080p/1/manual_time", "BM_PoolAllocateRelease1080p/1/manual_time:peer");
PONTARO_BENCH_PEER("RAM pool get+release of a 1080p frame vs malloc+free, 4 threads",
                   "BM_PoolAllocateRelease1080p/4/manual_time", "BM_PoolAllocateRelease1080p/4/manual_time:peer");
PONTARO_BENCH_PEER("RAM pool get+release of a 1080p frame vs malloc+free, 8 threads",
                   "BM_PoolAllocateRelease1080p/8/manual_time", "BM_PoolAllocateRelease1080p/8/manual_time:peer");
PONTARO_BENCH_PEER("RAM pool get+release behind 40 entries of mixed sizes vs malloc+free",
                   "BM_PoolAllocateReleaseMixedEntries/manual_time",
                   "BM_PoolAllocateReleaseMixedEntries/manual_time:peer");

} // namespace
