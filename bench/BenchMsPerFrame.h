#pragma once

// The conversion benchmarks' table: milliseconds per frame by case, filled
// by the timed loops and printed after the run beside the peer's figure.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

inline std::map<std::string, double>& BenchMsPerFrame()
{
    static std::map<std::string, double> table;
    return table;
}

// Times fn once per iteration and keeps its mean under name.
template <class Fn>
void TimedPerFrame(benchmark::State& state, const char* name, Fn&& fn)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        fn();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::ClobberMemory();
    }
    BenchMsPerFrame()[name] = total / static_cast<double>(state.iterations());
}

// The heading, then each case's figure and its ratio to peer's (0 when the
// peer did not run), names left-aligned in nameWidth columns.
inline void PrintMsPerFrame(const char* heading, const char* peer, int nameWidth)
{
    std::map<std::string, double>& table = BenchMsPerFrame();
    const double peerMs = table.count(peer) ? table[peer] : 0;
    std::printf("%s", heading);
    for (const auto& [name, ms] : table)
        std::printf("  %-*s %8.2f ms  %6.2fx\n", nameWidth, name.c_str(), ms, peerMs > 0 ? ms / peerMs : 0.0);
}
