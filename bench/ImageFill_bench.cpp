/*
 * Times a colour fill of one 1920 x 1080 picture against a memset of its planes, once for BGRA and
 * once for planar 4:2:0. Both benchmarks pass a format and a colour to one shared routine, which
 * allocates a single block, lays the planes out in it and then alternates the two writes on that
 * same memory. The library's own time covers both halves of an iteration, so the routine keeps two
 * clocks of its own and reports their averages and ratio as counters.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "portable-core/imageconversion/CImageBufferSpec.h"

namespace {

// Fills a 1080p picture with a colour through FillWithColor and, in the same
// iteration, memsets the same bytes: the physical floor of a fill.
void RunFillBesideMemset(benchmark::State& state, int32_t format, uint64_t color)
{
    CImageBufferSpec spec;
    spec.mFormat = {format, kComponentOrderNormal};
    spec.mWidth = 1920;
    spec.mHeight = 1080;
    const uint32_t size = spec.GetAdjacentAllocationSize(6);
    // aligned_alloc expects a size that is a multiple of the alignment, so the size is rounded up:
    // 100 bytes would become 128.
    uint8_t* block = static_cast<uint8_t*>(std::aligned_alloc(64, (size + 63) / 64 * 64));
    if (!block || !CImageBufferSpec::AssignAdjacentPlanes(spec, block, 6)) {
        state.SkipWithError("no picture");
        std::free(block);
        return;
    }
    const int planes = GetPlaneCount(format);

    using Clock = std::chrono::steady_clock;
    Clock::duration fill{};
    Clock::duration memset{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        CImageBufferSpec::FillWithColor(spec, color);
        benchmark::ClobberMemory();
        // This one reading ends the fill and starts the memset, and the clobber before it keeps
        // the fill's stores from drifting into the memset's share.
        const Clock::time_point filled = Clock::now();
        for (int plane = 0; plane < planes; ++plane)
            std::memset(spec.mPlanes[plane], 0x5A, static_cast<size_t>(spec.GetPlaneByteSize(plane)));
        benchmark::ClobberMemory();
        memset += Clock::now() - filled;
        fill += filled - start;
    }
    const double iterations = static_cast<double>(state.iterations());
    const double fillMs = std::chrono::duration<double, std::milli>(fill).count() / iterations;
    const double memsetMs = std::chrono::duration<double, std::milli>(memset).count() / iterations;
    state.counters["fill_ms"] = fillMs;
    state.counters["memset_ms"] = memsetMs;
    state.counters["fill_per_memset"] = memsetMs > 0 ? fillMs / memsetMs : 0;
    // Each iteration writes the picture twice, hence the factor of 2.
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(size));
    std::free(block);
}

void BM_FillWithColorBGRA1080pBesideMemset(benchmark::State& state)
{
    RunFillBesideMemset(state, kBGRA, 0xFF204080);
}
BENCHMARK(BM_FillWithColorBGRA1080pBesideMemset)->Unit(benchmark::kMillisecond);

void BM_FillWithColor420Planar1080pBesideMemset(benchmark::State& state)
{
    RunFillBesideMemset(state, k420Planar, 0x808010);
}
BENCHMARK(BM_FillWithColor420Planar1080pBesideMemset)->Unit(benchmark::kMillisecond);

}  // namespace
