// Get, first write of every page, release of a 1080p frame: the pool hands
// back memory that is already mapped, where malloc of a frame-sized block
// gives fresh memory whose pages fault in on their first write. This program
// holds malloc's mmap threshold at its default 128 KiB from the start (no
// dynamic raise), so every frame block malloc gives is fresh, as it is for a
// process that does not keep its frames.
#include "engine/buffers/KTAVMemoryPoolRAM.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <string>

#include "BenchPeers.h"

namespace {

constexpr long long kFrameBytes = 1920 * 1080 * 2;
constexpr long long kPageBytes = 4096;

const int kFixedThreshold = mallopt(M_MMAP_THRESHOLD, 128 * 1024);
const std::string kOwner = "bench";

void WriteEveryPage(unsigned char* block)
{
    for (long long offset = 0; offset < kFrameBytes; offset += kPageBytes)
        block[offset] = 1;
    benchmark::ClobberMemory();
}

void BM_PoolAllocateFirstWrite1080p(benchmark::State& state)
{
    static KTAVMemoryPoolRAM pool("MEMPOOL RAM", 240, 4096);
    for (auto _ : state) {
        unsigned char* block = pool.Allocate(kOwner, kFrameBytes, true);
        WriteEveryPage(block);
        pool.Release(block);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolAllocateFirstWrite1080p)->UseRealTime();

void BM_MallocFirstWriteFresh1080p(benchmark::State& state)
{
    if (kFixedThreshold != 1)
        state.SkipWithError("mallopt refused the threshold");
    for (auto _ : state) {
        auto* block = static_cast<unsigned char*>(std::malloc(kFrameBytes));
        WriteEveryPage(block);
        std::free(block);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MallocFirstWriteFresh1080p)->UseRealTime();

PONTARO_BENCH_PEER("RAM pool get+first write of a 1080p frame vs malloc+first write, fresh memory",
                   "BM_PoolAllocateFirstWrite1080p/real_time", "BM_MallocFirstWriteFresh1080p/real_time");

} // namespace
