// Throughput of the transport-stream CRC beside zlib's CRC-32, the checksum a
// user would otherwise pick (a different, reflected polynomial: the same work,
// not the same value), the two timed in turns on the same bytes.
#include "BenchPeers.h"
#include "portable-core/base/NoxCrc.h"
#if __has_include("portable-core/base/NoxCrcKernels.h")
#include "portable-core/base/NoxCrcKernels.h"
#define PONTARO_HAVE_CRC_LEVELS 1
#endif

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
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

// Each case timed in turns with zlib's crc32 of the same bytes; a turn is
// enough calls for about 1 MiB of data.
int CallsFor(size_t size)
{
    return static_cast<int>(std::max<size_t>(1, (size_t{1} << 20) / size));
}

void BM_Crc32Mpeg2(benchmark::State& state)
{
    const std::vector<uint8_t> data = MakeData(static_cast<size_t>(state.range(0)));
    PontaroBenchCallsInTurns(
        state, CallsFor(data.size()),
        [&] { benchmark::DoNotOptimize(Crc32Mpeg2(data.data(), static_cast<int>(data.size()), 0xFFFFFFFFu)); },
        [&] { benchmark::DoNotOptimize(crc32(0L, data.data(), static_cast<uInt>(data.size()))); });
}

void BM_Crc16Ccitt(benchmark::State& state)
{
    const std::vector<uint8_t> data = MakeData(static_cast<size_t>(state.range(0)));
    PontaroBenchCallsInTurns(
        state, CallsFor(data.size()),
        [&] { benchmark::DoNotOptimize(Crc16Ccitt(data.data(), static_cast<int>(data.size()), 0xFFFF)); },
        [&] { benchmark::DoNotOptimize(crc32(0L, data.data(), static_cast<uInt>(data.size()))); });
}

#ifdef PONTARO_HAVE_CRC_LEVELS
// The levels on their own: the table loop (the reference) and slicing-by-8
// (what a processor without carry-less multiply runs).
void BM_Crc32Mpeg2Bytewise(benchmark::State& state)
{
    const std::vector<uint8_t> data = MakeData(static_cast<size_t>(state.range(0)));
    PontaroBenchCallsInTurns(
        state, CallsFor(data.size()),
        [&] { benchmark::DoNotOptimize(Crc32Mpeg2Bytewise(data.data(), data.size(), 0xFFFFFFFFu)); },
        [&] { benchmark::DoNotOptimize(crc32(0L, data.data(), static_cast<uInt>(data.size()))); });
}

void BM_Crc32Mpeg2Slicing8(benchmark::State& state)
{
    const std::vector<uint8_t> data = MakeData(static_cast<size_t>(state.range(0)));
    PontaroBenchCallsInTurns(
        state, CallsFor(data.size()),
        [&] { benchmark::DoNotOptimize(Crc32Mpeg2Slicing8(data.data(), data.size(), 0xFFFFFFFFu)); },
        [&] { benchmark::DoNotOptimize(crc32(0L, data.data(), static_cast<uInt>(data.size()))); });
}

#endif

// A table section (a few dozen bytes), a 188-byte packet and a large buffer.
BENCHMARK(BM_Crc32Mpeg2)->Arg(17)->Arg(188)->Arg(1 << 20)->UseManualTime();
BENCHMARK(BM_Crc16Ccitt)->Arg(1 << 20)->UseManualTime();
#ifdef PONTARO_HAVE_CRC_LEVELS
BENCHMARK(BM_Crc32Mpeg2Bytewise)->Arg(1 << 20)->UseManualTime();
BENCHMARK(BM_Crc32Mpeg2Slicing8)->Arg(1 << 20)->UseManualTime();
#endif

PONTARO_BENCH_PEER("CRC-32/MPEG-2 of 1 MiB vs zlib crc32", "BM_Crc32Mpeg2/1048576/manual_time",
                   "BM_Crc32Mpeg2/1048576/manual_time:peer");
PONTARO_BENCH_PEER("CRC-32/MPEG-2 of a 188-byte packet vs zlib crc32", "BM_Crc32Mpeg2/188/manual_time",
                   "BM_Crc32Mpeg2/188/manual_time:peer");
PONTARO_BENCH_PEER("CRC-32/MPEG-2 of a 17-byte section vs zlib crc32", "BM_Crc32Mpeg2/17/manual_time",
                   "BM_Crc32Mpeg2/17/manual_time:peer");
PONTARO_BENCH_PEER("CRC-32/MPEG-2 of 1 MiB, slicing-by-8 level, vs zlib crc32",
                   "BM_Crc32Mpeg2Slicing8/1048576/manual_time", "BM_Crc32Mpeg2Slicing8/1048576/manual_time:peer");
PONTARO_BENCH_PEER("CRC-32/MPEG-2 of 1 MiB, table loop (reference), vs zlib crc32",
                   "BM_Crc32Mpeg2Bytewise/1048576/manual_time", "BM_Crc32Mpeg2Bytewise/1048576/manual_time:peer");
PONTARO_BENCH_PEER("CRC-16 of 1 MiB vs zlib crc32", "BM_Crc16Ccitt/1048576/manual_time",
                   "BM_Crc16Ccitt/1048576/manual_time:peer");

} // namespace
