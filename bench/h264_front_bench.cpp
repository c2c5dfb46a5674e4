// CAVLC and CABAC I macroblocks per second of the front-end kernels on
// 1080p x264 streams made at start-up (intra only, 8x8 transform, one per
// entropy coder), beside the single-pass kernels and libavcodec's h264
// decoder on the same file in the same process (one thread, loop filter
// skipped). The front end writes its records into a ring large enough for a
// whole picture; the stop cases give it a ring that holds 1, 16 or 256
// records, so that the kernel stops and is called again after every 1, 16
// or 256 macroblocks (the records consumed at once; CABAC saves and takes up
// its engine each time). Our side times the kernel calls with their context
// set-up, the slices being prepared once; libavcodec's side
// avcodec_send_packet and avcodec_receive_frame. Prints each case's ratio to
// libavcodec on the same stream and the stop cases' ratio to the large ring;
// the "_Turns" rows run each case and libavcodec in turns within every
// iteration and print the median of the turn ratios.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchRateReporter.h"
#include "H264BenchSlices.h"
#include "H264BenchStreams.h"
#include "portable-core/decoderkernels/h264front/H2FrontKernels.h"
#include "portable-core/decoderkernels/h264single/H2SingleKernels.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"

namespace {

constexpr int kFrames = 8;

// The streams: testsrc2 through x264, made once in a temporary folder.
const std::vector<uint8_t>& Stream(bool cabac)
{
    static const std::vector<uint8_t> streams[2] = {MakeX264IntraStream("h264-front-bench", kFrames, false),
                                                    MakeX264IntraStream("h264-front-bench-cabac", kFrames, true)};
    return streams[cabac ? 1 : 0];
}

// The slices, prepared once, and the single-pass kernels' shared blocks.
using Prepared = H264BenchSlices;

Prepared& Shared(bool cabac)
{
    static Prepared prepared[2] = {Prepared(Stream(false), H2KernelKind::CavlcI, kFrames),
                                   Prepared(Stream(true), H2KernelKind::CabacI, kFrames)};
    return prepared[cabac ? 1 : 0];
}

void SetRate(benchmark::State& state, bool cabac)
{
    state.counters["mb_per_second"] =
        benchmark::Counter(double(Shared(cabac).macroblocks), benchmark::Counter::kIsIterationInvariantRate);
}

// One rig per slice; records records a ring holds (0: a whole picture). The
// pass over every slice, answering its seconds.
auto FrontPass(benchmark::State& state, bool cabac, int32_t (*kernel)(H2KernelContext*), int32_t records)
{
    Prepared& p = Shared(cabac);
    std::vector<std::unique_ptr<CH2FrontSliceRig>> rigs;
    for (const H2HostPreparedSlice& slice : p.slices) {
        const int32_t held = records > 0 ? records : slice.picSizeInMbs;
        rigs.push_back(std::make_unique<CH2FrontSliceRig>(slice.picWidthInMbs, p.frameHeightInMbs,
                                                          held * kH2RecordLongSlots + 1));
        rigs.back()->Start(slice);
    }
    return [&state, kernel, rigs = std::move(rigs)] {
        const auto start = std::chrono::steady_clock::now();
        for (auto& rig : rigs) {
            rig->Restart();
            H2KernelContext& context = rig->Context();
            H2SlotRing& ring = rig->Ring();
            for (;;) {
                const int32_t result = kernel(&context);
                if (result < 0) {
                    state.SkipWithError("a kernel failed");
                    break;
                }
                benchmark::DoNotOptimize(ring.base);
                // The consumer takes every record at once.
                ring.readIndex = ring.writeIndex;
                if (!context.queueFull)
                    break;
                context.queueFull = 0;
                context.mbAddr = result;
            }
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
}

void Front(benchmark::State& state, bool cabac, int32_t (*kernel)(H2KernelContext*), int32_t records)
{
    auto pass = FrontPass(state, cabac, kernel, records);
    for (auto _ : state)
        pass();
    SetRate(state, cabac);
}

auto SinglePass(benchmark::State& state, bool cabac, int32_t (*kernel)(H2SliceContext*))
{
    return [&state, &p = Shared(cabac), kernel, reader = H2BitReader{}, context = H2SliceContext{}]() mutable {
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < p.slices.size(); ++i) {
            CH2HostSliceSetup::FillContext(p.slices[i], *p.tables, *p.sliceTables[i], *p.shuffles, *p.picture,
                                           *p.arrays, reader, context);
            context.mFlags |= kH2FlagByteShuffles;
            if (kernel(&context) < 0)
                state.SkipWithError("a kernel failed");
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
}

void Single(benchmark::State& state, bool cabac, int32_t (*kernel)(H2SliceContext*))
{
    auto pass = SinglePass(state, cabac, kernel);
    for (auto _ : state)
        pass();
    SetRate(state, cabac);
}

// A pass of ours and libavcodec's decode of the same stream in turns.
template <class Pass>
void InTurns(benchmark::State& state, bool cabac, Pass&& pass)
{
    CH264BenchLibavcodec peer(Stream(cabac));
    const double macroblocks = double(Shared(cabac).macroblocks);
    RunH264BenchTurns(state, peer, macroblocks, macroblocks, [&](std::string&) { return pass(); });
}

void Libavcodec(benchmark::State& state, bool cabac)
{
    DecodeH264BenchStreamWithLibavcodec(state, Stream(cabac));
    SetRate(state, cabac);
}

void BM_Front_Scalar(benchmark::State& state) { Front(state, false, H2FrontScalar::H2FrontDecodeCavlcI, 0); }
void BM_Front_Sse41(benchmark::State& state) { Front(state, false, H2FrontSse41::H2FrontDecodeCavlcI, 0); }
void BM_Front_Sse41_StopEvery1(benchmark::State& state) { Front(state, false, H2FrontSse41::H2FrontDecodeCavlcI, 1); }
void BM_Front_Sse41_StopEvery16(benchmark::State& state) { Front(state, false, H2FrontSse41::H2FrontDecodeCavlcI, 16); }
void BM_Front_Sse41_StopEvery256(benchmark::State& state)
{
    Front(state, false, H2FrontSse41::H2FrontDecodeCavlcI, 256);
}
void BM_Single_Sse41(benchmark::State& state) { Single(state, false, H2SingleSse41::H2Single_CavlcI); }
void BM_Libavcodec(benchmark::State& state) { Libavcodec(state, false); }

void BM_Cabac_Front_Scalar(benchmark::State& state) { Front(state, true, H2FrontScalar::H2FrontDecodeCabacI, 0); }
void BM_Cabac_Front_Sse41(benchmark::State& state) { Front(state, true, H2FrontSse41::H2FrontDecodeCabacI, 0); }
void BM_Cabac_Front_Sse41_StopEvery1(benchmark::State& state)
{
    Front(state, true, H2FrontSse41::H2FrontDecodeCabacI, 1);
}
void BM_Cabac_Front_Sse41_StopEvery16(benchmark::State& state)
{
    Front(state, true, H2FrontSse41::H2FrontDecodeCabacI, 16);
}
void BM_Cabac_Front_Sse41_StopEvery256(benchmark::State& state)
{
    Front(state, true, H2FrontSse41::H2FrontDecodeCabacI, 256);
}
void BM_Cabac_Single_Sse41(benchmark::State& state) { Single(state, true, H2SingleSse41::H2Single_CabacI); }
void BM_Cabac_Libavcodec(benchmark::State& state) { Libavcodec(state, true); }

BENCHMARK(BM_Front_Scalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Front_Sse41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Front_Sse41_StopEvery1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Front_Sse41_StopEvery16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Front_Sse41_StopEvery256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Single_Sse41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libavcodec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cabac_Front_Scalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cabac_Front_Sse41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cabac_Front_Sse41_StopEvery1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cabac_Front_Sse41_StopEvery16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cabac_Front_Sse41_StopEvery256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cabac_Single_Sse41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cabac_Libavcodec)->Unit(benchmark::kMillisecond);

// Each case above beside libavcodec in turns, "<case>_Turns".
void RegisterTurns()
{
    struct FrontCase {
        const char* name;
        bool cabac;
        int32_t (*kernel)(H2KernelContext*);
        int32_t records;
    };
    static const FrontCase fronts[] = {
        {"BM_Front_Scalar", false, H2FrontScalar::H2FrontDecodeCavlcI, 0},
        {"BM_Front_Sse41", false, H2FrontSse41::H2FrontDecodeCavlcI, 0},
        {"BM_Front_Sse41_StopEvery1", false, H2FrontSse41::H2FrontDecodeCavlcI, 1},
        {"BM_Front_Sse41_StopEvery16", false, H2FrontSse41::H2FrontDecodeCavlcI, 16},
        {"BM_Front_Sse41_StopEvery256", false, H2FrontSse41::H2FrontDecodeCavlcI, 256},
        {"BM_Cabac_Front_Scalar", true, H2FrontScalar::H2FrontDecodeCabacI, 0},
        {"BM_Cabac_Front_Sse41", true, H2FrontSse41::H2FrontDecodeCabacI, 0},
        {"BM_Cabac_Front_Sse41_StopEvery1", true, H2FrontSse41::H2FrontDecodeCabacI, 1},
        {"BM_Cabac_Front_Sse41_StopEvery16", true, H2FrontSse41::H2FrontDecodeCabacI, 16},
        {"BM_Cabac_Front_Sse41_StopEvery256", true, H2FrontSse41::H2FrontDecodeCabacI, 256},
    };
    for (const FrontCase& c : fronts)
        benchmark::RegisterBenchmark((std::string(c.name) + "_Turns").c_str(),
                                     [c](benchmark::State& state) {
                                         InTurns(state, c.cabac, FrontPass(state, c.cabac, c.kernel, c.records));
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    for (const bool cabac : {false, true})
        benchmark::RegisterBenchmark(cabac ? "BM_Cabac_Single_Sse41_Turns" : "BM_Single_Sse41_Turns",
                                     [cabac](benchmark::State& state) {
                                         InTurns(state, cabac,
                                                 SinglePass(state, cabac,
                                                            cabac ? H2SingleSse41::H2Single_CabacI
                                                                  : H2SingleSse41::H2Single_CavlcI));
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
}

// The ratios of one coder's cases (names starting with prefix) to its
// libavcodec run, and of its stop cases to its large ring.
void PrintRatios(const CBenchRateReporter& reporter, const std::string& prefix)
{
    const double* peer = reporter.Rate(prefix + "Libavcodec");
    if (peer == nullptr || *peer <= 0)
        return;
    for (const auto& [name, rate] : reporter.Rates()) {
        if (name.rfind(prefix, 0) != 0 || name == prefix + "Libavcodec" || IsH264BenchTurnsRow(name) ||
            (prefix == "BM_" && name.rfind("BM_Cabac_", 0) == 0))
            continue;
        std::printf("%-34s %8.0f kMB/s   libavcodec %8.0f kMB/s   ratio %.2f\n", name.c_str(), rate / 1e3,
                    *peer / 1e3, rate / *peer);
    }
    const double* large = reporter.Rate(prefix + "Front_Sse41");
    if (large == nullptr || *large <= 0)
        return;
    for (const char* stops : {"Front_Sse41_StopEvery1", "Front_Sse41_StopEvery16", "Front_Sse41_StopEvery256"}) {
        if (const double* a = reporter.Rate(prefix + stops))
            std::printf("%-34s vs large ring: ratio %.2f\n", (prefix + stops).c_str(), *a / *large);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    RegisterTurns();
    return RunH264KernelBenchmarks(argc, argv, {"mb_per_second", "rate_ratio"},
                                   [](const CBenchRateReporter& reporter) {
                                       PrintRatios(reporter, "BM_");
                                       PrintRatios(reporter, "BM_Cabac_");
                                       PrintH264BenchTurns(reporter, "libavcodec");
                                   });
}
