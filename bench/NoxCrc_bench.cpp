// Throughput of the transport-stream CRC beside zlib's CRC-32, the checksum a
// user would otherwise pick (a different, reflected polynomial: the same work,
// not the same value).
#include "BenchPeers.h"
#include "portable-core/base/NoxCrc.h"
#if __has_include("portable-core/base/NoxCrcKernels.h")
#include "portable-core/base/NoxCrcKernels.h"
#define PONTARO_HAVE_CRC_LEVELS 1
#endif

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> MakeData(size_t size)
{
    std::vector<uint8_t> data(size);
    uint32_t seed = 12345;
    for (uint8_t& byte : data) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    return data;
}

void BM_Crc32Mpeg2(benchmark::State& state)
{
    const std::vector<uint8_t> data = MakeData(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc32Mpeg2(data.data(), static_cast<int>(data.size()), 0xFFFFFFFFu));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_ZlibCrc32(benchmark::State& state)
{
    const std::vector<uint8_t> data = MakeData(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, data.data(), static_cast<uInt>(data.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Crc16Ccitt(benchmark::State& state)
{
    const std::vector<uint8_t> data = MakeData(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc16Ccitt(data.data(), static_cast<int>(data.size()), 0xFFFF));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

#ifdef PONTARO_HAVE_CRC_LEVELS
// The levels on their own: the table loop (the reference) and slicing-by-8
// (what a processor without carry-less multiply runs).
void BM_Crc32Mpeg2Bytewise(benchmark::State& state)
{
    const std::vector<uint8_t> data = MakeData(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc32Mpeg2Bytewise(data.data(), data.size(), 0xFFFFFFFFu));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Crc32Mpeg2Slicing8(benchmark::State& state)
{
    const std::vector<uint8_t> data = MakeData(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc32Mpeg2Slicing8(data.data(), data.size(), 0xFFFFFFFFu));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

#endif

// A table section (a few dozen bytes), a 188-byte packet and a large buffer.
BENCHMARK(BM_Crc32Mpeg2)->Arg(17)->Arg(188)->Arg(1 << 20);
BENCHMARK(BM_ZlibCrc32)->Arg(17)->Arg(188)->Arg(1 << 20);
BENCHMARK(BM_Crc16Ccitt)->Arg(188)->Arg(1 << 20);
#ifdef PONTARO_HAVE_CRC_LEVELS
BENCHMARK(BM_Crc32Mpeg2Bytewise)->Arg(1 << 20);
BENCHMARK(BM_Crc32Mpeg2Slicing8)->Arg(188)->Arg(1 << 20);
#endif

PONTARO_BENCH_PEER("CRC-32/MPEG-2 of 1 MiB vs zlib crc32", "BM_Crc32Mpeg2/1048576", "BM_ZlibCrc32/1048576");
PONTARO_BENCH_PEER("CRC-32/MPEG-2 of a 188-byte packet vs zlib crc32", "BM_Crc32Mpeg2/188", "BM_ZlibCrc32/188");
PONTARO_BENCH_PEER("CRC-32/MPEG-2 of a 17-byte section vs zlib crc32", "BM_Crc32Mpeg2/17", "BM_ZlibCrc32/17");
PONTARO_BENCH_PEER("CRC-32/MPEG-2 of 1 MiB, slicing-by-8 level, vs zlib crc32", "BM_Crc32Mpeg2Slicing8/1048576",
                   "BM_ZlibCrc32/1048576");
PONTARO_BENCH_PEER("CRC-32/MPEG-2 of 1 MiB, table loop (reference), vs zlib crc32", "BM_Crc32Mpeg2Bytewise/1048576",
                   "BM_ZlibCrc32/1048576");
PONTARO_BENCH_PEER("CRC-16 of 1 MiB vs zlib crc32", "BM_Crc16Ccitt/1048576", "BM_ZlibCrc32/1048576");

} // namespace
