// Frames per second of the whole H.264 kernel chains on a 1080p x264 main
// stream made at start-up (CABAC, no 8x8 transform, 3 B-frames, deblocking
// on): the front end and the back end through rings of 1024 records on one
// and on two threads, and the single-pass kernels with the back end's
// interpolation, each with the deblocking filter on every picture and
// without it, beside libavcodec's h264 decoder (one thread) on the same
// stream with and without its loop filter. Host set-up, picture copies and
// all are included on our side. Prints each case's ratio to libavcodec with
// the same filtering; the "_Turns" rows run each case and libavcodec in turns
// within every iteration and print the median of the turn ratios.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchRateReporter.h"
#include "H264BenchStreams.h"
#include "portable-core/decoderkernels/h264common/H2MacroblockRecord.h"
#include "tests/support/decoderkernels/h264front/CH2FrontBackDecoder.h"
#include "tests/support/decoderkernels/h264front/CH2SingleLowpassDecoder.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"

namespace {

constexpr int kFrames = 8;
constexpr int32_t kRingRecords = 1024;

const std::vector<uint8_t>& Bytes()
{
    static const std::vector<uint8_t> bytes =
        MakeX264Stream("h264-chain-bench", kFrames, true, "--profile main --no-8x8dct --bframes 3 --keyint 250");
    return bytes;
}

const CH2HostStream& Stream()
{
    static const CH2HostStream stream = CH2HostStream::Parse(Bytes());
    return stream;
}

void SetRate(benchmark::State& state)
{
    state.counters["frames_per_second"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}

// A whole decode of the stream by the front and back ends, or by the
// single-pass kernels with the lowpass unit, answering its seconds.
template <class Decoder>
double DecodePass(benchmark::State& state, const typename Decoder::Options& options)
{
    const auto start = std::chrono::steady_clock::now();
    Decoder decoder(options);
    std::string error;
    if (!decoder.Decode(Stream(), error))
        state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(decoder.Frames().data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

CH2FrontBackDecoder::Options FrontBackOptions(bool twoThreads, bool deblock)
{
    CH2FrontBackDecoder::Options options;
    options.ringCapacity = kRingRecords * kH2RecordLongSlots + 1;
    options.motionCapacity = kRingRecords * 32 + 1;
    options.byteShuffles = true;
    options.backThread = twoThreads;
    options.deblock = deblock;
    return options;
}

CH2SingleLowpassDecoder::Options SingleOptions(bool deblock)
{
    CH2SingleLowpassDecoder::Options options;
    options.byteShuffles = true;
    options.deblock = deblock;
    return options;
}

void FrontBack(benchmark::State& state, bool twoThreads, bool deblock)
{
    const auto options = FrontBackOptions(twoThreads, deblock);
    for (auto _ : state)
        DecodePass<CH2FrontBackDecoder>(state, options);
    SetRate(state);
}

void Single(benchmark::State& state, bool deblock)
{
    const auto options = SingleOptions(deblock);
    for (auto _ : state)
        DecodePass<CH2SingleLowpassDecoder>(state, options);
    SetRate(state);
}

// A case and libavcodec, with its loop filter when ours deblocks, in turns.
void FrontBackInTurns(benchmark::State& state, bool twoThreads, bool deblock)
{
    const auto options = FrontBackOptions(twoThreads, deblock);
    CH264BenchLibavcodec peer(Bytes(), !deblock);
    RunH264BenchTurns(state, peer, kFrames, kFrames,
                      [&](std::string&) { return DecodePass<CH2FrontBackDecoder>(state, options); });
}

void SingleInTurns(benchmark::State& state, bool deblock)
{
    const auto options = SingleOptions(deblock);
    CH264BenchLibavcodec peer(Bytes(), !deblock);
    RunH264BenchTurns(state, peer, kFrames, kFrames,
                      [&](std::string&) { return DecodePass<CH2SingleLowpassDecoder>(state, options); });
}

void Libavcodec(benchmark::State& state, bool deblock)
{
    DecodeH264BenchStreamWithLibavcodec(state, Bytes(), !deblock);
    SetRate(state);
}

void BM_Deblock_FrontBack_OneThread(benchmark::State& s) { FrontBack(s, false, true); }
void BM_Deblock_FrontBack_TwoThreads(benchmark::State& s) { FrontBack(s, true, true); }
void BM_Deblock_Single(benchmark::State& s) { Single(s, true); }
void BM_Deblock_Libavcodec(benchmark::State& s) { Libavcodec(s, true); }
void BM_NoDeblock_FrontBack_OneThread(benchmark::State& s) { FrontBack(s, false, false); }
void BM_NoDeblock_FrontBack_TwoThreads(benchmark::State& s) { FrontBack(s, true, false); }
void BM_NoDeblock_Single(benchmark::State& s) { Single(s, false); }
void BM_NoDeblock_Libavcodec(benchmark::State& s) { Libavcodec(s, false); }

BENCHMARK(BM_Deblock_FrontBack_OneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deblock_FrontBack_TwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Deblock_Single)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deblock_Libavcodec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoDeblock_FrontBack_OneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoDeblock_FrontBack_TwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NoDeblock_Single)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoDeblock_Libavcodec)->Unit(benchmark::kMillisecond);

void BM_Deblock_FrontBack_OneThread_Turns(benchmark::State& s) { FrontBackInTurns(s, false, true); }
void BM_Deblock_FrontBack_TwoThreads_Turns(benchmark::State& s) { FrontBackInTurns(s, true, true); }
void BM_Deblock_Single_Turns(benchmark::State& s) { SingleInTurns(s, true); }
void BM_NoDeblock_FrontBack_OneThread_Turns(benchmark::State& s) { FrontBackInTurns(s, false, false); }
void BM_NoDeblock_FrontBack_TwoThreads_Turns(benchmark::State& s) { FrontBackInTurns(s, true, false); }
void BM_NoDeblock_Single_Turns(benchmark::State& s) { SingleInTurns(s, false); }

BENCHMARK(BM_Deblock_FrontBack_OneThread_Turns)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Deblock_FrontBack_TwoThreads_Turns)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Deblock_Single_Turns)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_NoDeblock_FrontBack_OneThread_Turns)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_NoDeblock_FrontBack_TwoThreads_Turns)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_NoDeblock_Single_Turns)->Unit(benchmark::kMillisecond)->UseManualTime();

void PrintRatios(const CBenchRateReporter& reporter, const std::string& prefix)
{
    const double* peer = reporter.Rate(prefix + "Libavcodec");
    if (peer == nullptr || *peer <= 0)
        return;
    for (const auto& [name, rate] : reporter.Rates()) {
        if (name.rfind(prefix, 0) != 0 || name == prefix + "Libavcodec" || IsH264BenchTurnsRow(name))
            continue;
        std::printf("%-36s %7.1f frames/s   libavcodec %7.1f frames/s   ratio %.2f\n", name.c_str(), rate, *peer,
                    rate / *peer);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return RunH264KernelBenchmarks(argc, argv, {"frames_per_second", "rate_ratio"},
                                   [](const CBenchRateReporter& reporter) {
                                       PrintRatios(reporter, "BM_Deblock_");
                                       PrintRatios(reporter, "BM_NoDeblock_");
                                       PrintH264BenchTurns(reporter, "libavcodec");
                                   });
}
