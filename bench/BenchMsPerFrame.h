#pragma once

// The conversion benchmarks' timed loop: one frame an iteration, its writes
// kept from being optimised away. Their ratios come from the pairs they
// declare (BenchPeers.h).
#include <benchmark/benchmark.h>

template <class Fn>
void TimedPerFrame(benchmark::State& state, Fn&& fn)
{
    for (auto _ : state) {
        fn();
        benchmark::ClobberMemory();
    }
}
