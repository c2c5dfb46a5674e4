// Start-code search throughput: the SSSE3 and scalar forms of
// SyncSearchStartCode beside glibc's memmem for 00 00 01 and a plain byte
// loop, each finding every start code of the same 64 MiB buffer. Two buffers:
// random non-zero bytes with a start code every 64 KiB on average (sparse),
// and one where a third of the bytes are zero with a start code every 64
// bytes on average (dense). The ratios to the peers are printed at the end;
// the "_Turns" rows run each form and each peer in turns within every
// iteration and print the median of the turn ratios.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/syncsearch/SyncSearchKernels.h"

#include "BenchTurns.h"

#include <benchmark/benchmark.h>
#include <string.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr size_t kBytes = size_t(64) << 20;

struct Buffer {
    uint8_t* data = nullptr;
    size_t size = 0;  // the stream; 48 spare bytes after it, none of them a match
};

Buffer MakeBuffer(bool dense)
{
    Buffer buffer;
    buffer.size = kBytes;
    buffer.data = static_cast<uint8_t*>(std::aligned_alloc(64, kBytes + 64));
    std::mt19937 random(dense ? 2 : 1);
    for (size_t i = 0; i < kBytes; ++i)
        buffer.data[i] = dense && random() % 3 == 0 ? 0 : uint8_t(1 + random() % 255);
    const size_t gap = dense ? 64 : 65536;
    for (size_t i = random() % gap; i + 3 <= kBytes; i += 1 + random() % (2 * gap)) {
        buffer.data[i] = buffer.data[i + 1] = 0;
        buffer.data[i + 2] = 1;
    }
    std::memset(buffer.data + kBytes, 0xFF, 64);
    return buffer;
}

const Buffer& Sparse()
{
    static const Buffer buffer = MakeBuffer(false);
    return buffer;
}

const Buffer& Dense()
{
    static const Buffer buffer = MakeBuffer(true);
    return buffer;
}

// Every start code through a scanner: it starts at 16-byte aligned
// addresses, so after a hit the next 32 positions are searched in an aligned
// copy and the search goes on from the following aligned address.
size_t CountWithScanner(SyncSearchKernel scan, const Buffer& buffer)
{
    alignas(16) uint8_t scratch[48];
    size_t count = 0, from = 0;
    while (from + 3 <= buffer.size) {
        const uint8_t* hit = nullptr;
        if (from % 16 != 0) {
            std::memcpy(scratch, buffer.data + from, sizeof scratch);
            if (const uint8_t* p = scan(scratch, 1, 0))
                hit = buffer.data + from + (p - scratch);
            else
                from = (from + 32) / 16 * 16;
        }
        if (!hit)
            hit = scan(buffer.data + from, int32_t((buffer.size - from + 31) / 32), 0);
        if (!hit || hit + 3 > buffer.data + buffer.size)
            break;
        ++count;
        from = size_t(hit - buffer.data) + 1;
    }
    return count;
}

size_t CountWithMemmem(const Buffer& buffer)
{
    static const uint8_t kStartCode[3] = {0, 0, 1};
    size_t count = 0;
    const uint8_t* p = buffer.data;
    const uint8_t* end = buffer.data + buffer.size;
    while (const void* hit = memmem(p, size_t(end - p), kStartCode, 3)) {
        ++count;
        p = static_cast<const uint8_t*>(hit) + 1;
    }
    return count;
}

size_t CountWithByteLoop(const Buffer& buffer)
{
    size_t count = 0;
    const uint8_t* data = buffer.data;
    for (size_t i = 0; i + 3 <= buffer.size; ++i)
        count += data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1;
    return count;
}

template <typename Count>
void Run(benchmark::State& state, const Buffer& buffer, Count count)
{
    const size_t expected = CountWithByteLoop(buffer);
    for (auto _ : state) {
        const size_t found = count(buffer);
        if (found != expected) {
            state.SkipWithError("a different number of start codes");
            break;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size));
    state.counters["startCodes"] = double(expected);
}

// A form and a peer counting the same buffer in turns within every iteration
// (bench/BenchTurns.h); the counter "rate_ratio" is the form's bytes per
// second over the peer's.
template <typename Ours, typename Peer>
void RunInTurns(benchmark::State& state, const Buffer& buffer, Ours ours, Peer peer)
{
    const size_t expected = CountWithByteLoop(buffer);
    size_t oursFound = expected, peerFound = expected;
    {
        CBenchTurns turns(state, double(buffer.size));
        for (auto _ : state) {
            turns.Turn([&] { oursFound = ours(buffer); }, [&] { peerFound = peer(buffer); });
            if (oursFound != expected || peerFound != expected) {
                state.SkipWithError("a different number of start codes");
                break;
            }
        }
    }
    state.counters["startCodes"] = double(expected);
}

void Register()
{
    const bool ssse3 = (NoxCpuInfo.featureFlags & NoxCpuSSSE3) != 0;
    for (const char* kind : {"sparse", "dense"}) {
        const std::string name(kind);
        const auto buffer = [name]() -> const Buffer& { return name == "sparse" ? Sparse() : Dense(); };
        if (ssse3)
            benchmark::RegisterBenchmark(("SyncSearch/SSSE3/" + name).c_str(), [buffer](benchmark::State& s) {
                Run(s, buffer(), [](const Buffer& b) { return CountWithScanner(kSyncSearchSSSE3.startCode, b); });
            })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SyncSearch/scalar/" + name).c_str(), [buffer](benchmark::State& s) {
            Run(s, buffer(), [](const Buffer& b) { return CountWithScanner(kSyncSearchScalar.startCode, b); });
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SyncSearch/memmem/" + name).c_str(), [buffer](benchmark::State& s) {
            Run(s, buffer(), CountWithMemmem);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SyncSearch/byteloop/" + name).c_str(), [buffer](benchmark::State& s) {
            Run(s, buffer(), CountWithByteLoop);
        })->Unit(benchmark::kMillisecond);
    }
    // Each form beside each peer in turns: "SyncSearch/<form>/<buffer>/<peer>_Turns".
    using Count = size_t (*)(const Buffer&);
    const std::pair<const char*, Count> forms[] = {
        {"SSSE3", [](const Buffer& b) { return CountWithScanner(kSyncSearchSSSE3.startCode, b); }},
        {"scalar", [](const Buffer& b) { return CountWithScanner(kSyncSearchScalar.startCode, b); }}};
    const std::pair<const char*, Count> peers[] = {{"memmem", CountWithMemmem}, {"byteloop", CountWithByteLoop}};
    for (const char* kind : {"sparse", "dense"})
        for (const auto& [form, ours] : forms) {
            if (std::string(form) == "SSSE3" && !ssse3)
                continue;
            for (const auto& [peerName, peer] : peers) {
                const bool sparse = std::string(kind) == "sparse";
                benchmark::RegisterBenchmark(
                    (std::string("SyncSearch/") + form + "/" + kind + "/" + peerName + "_Turns").c_str(),
                    [sparse, ours = ours, peer = peer](benchmark::State& s) {
                        RunInTurns(s, sparse ? Sparse() : Dense(), ours, peer);
                    })
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime();
            }
        }
}

// Keeps each run's throughput so that the ratios can be printed last.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("bytes_per_second");
            if (rate != run.counters.end() && !run.error_occurred)
                mRates[run.benchmark_name()] = rate->second.value;
            const auto ratio = run.counters.find("rate_ratio");
            if (ratio != run.counters.end() && !run.error_occurred &&
                (run.run_type == Run::RT_Iteration || run.aggregate_name == "median"))
                mTurns[run.run_name.function_name] = ratio->second.value;
        }
    }

    void PrintRatios() const
    {
        std::printf("\nThroughput in GB/s and ratios to the peers:\n");
        for (const char* kind : {"sparse", "dense"}) {
            const double memmemRate = Rate("memmem", kind), loopRate = Rate("byteloop", kind);
            for (const char* form : {"SSSE3", "scalar"}) {
                const double rate = Rate(form, kind);
                if (rate <= 0 || memmemRate <= 0 || loopRate <= 0)
                    continue;
                std::printf("  %-6s %-6s %6.2f GB/s   %5.2fx memmem (%.2f GB/s)   %5.2fx byte loop (%.2f GB/s)\n",
                            kind, form, rate / 1e9, rate / memmemRate, memmemRate / 1e9, rate / loopRate,
                            loopRate / 1e9);
            }
        }
        for (const auto& [name, ratio] : mTurns)
            std::printf("  %-40s %5.2fx (in turns, median of the turn ratios)\n", name.c_str(), ratio);
    }

private:
    double Rate(const char* who, const char* kind) const
    {
        const auto found = mRates.find(std::string("SyncSearch/") + who + "/" + kind);
        return found == mRates.end() ? 0 : found->second;
    }

    std::map<std::string, double> mRates;
    std::map<std::string, double> mTurns;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Register();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
