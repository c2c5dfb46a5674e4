// CAVLC and CABAC P macroblocks per second of the front-end kernels on
// 1080p x264 P streams made at start-up (one I picture, then P pictures with
// four references and every partition, no B pictures, no loop filter), beside
// the single-pass P kernels and libavcodec's h264 decoder (one thread) on the
// same file in the same process. The front end alone writes its records into
// rings large enough for a picture, consumed at once, with every reference
// naming one block whose samples are never read; the single-pass kernels
// decode the stream with its references (only their P-slice calls timed).
// Then whole decodes of the stream: the front end and the back end's
// reconstruction through rings of 1024 records, alternating on one thread or
// on two threads, beside libavcodec single-threaded (host set-up, picture
// copies and all included on our side). Prints each case's ratio to
// libavcodec on the same stream; the "_Turns" rows run each case and
// libavcodec in turns within every iteration and print the median of the
// turn ratios.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchRateReporter.h"
#include "H264BenchStreams.h"
#include "portable-core/decoderkernels/h264front/H2FrontKernels.h"
#include "portable-core/decoderkernels/h264single/H2SingleKernels.h"
#include "tests/support/decoderkernels/h264front/CH2FrontBackDecoder.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"
#include "tests/support/decoderkernels/h264single/CH2SingleDecoder.h"
#include "tests/support/decoderkernels/h264single/CH2SingleIntraDecoder.h"

namespace {

constexpr int kFrames = 8;
// Records the rings of the whole decodes hold: about 8 macroblock rows.
constexpr int32_t kRingRecords = 1024;

const std::vector<uint8_t>& Stream(bool cabac)
{
    static const std::vector<uint8_t> streams[2] = {
        MakeX264Stream("h264-front-p-bench", kFrames, false,
                       "--keyint 250 --bframes 0 --ref 4 --partitions all --no-deblock"),
        MakeX264Stream("h264-front-p-bench-cabac", kFrames, true,
                       "--keyint 250 --bframes 0 --ref 4 --partitions all --no-deblock")};
    return streams[cabac ? 1 : 0];
}

struct Parsed {
    CH2HostStream stream;
    std::vector<H2HostPreparedSlice> pSlices;
    int frameHeightInMbs = 0;
    int64_t pMacroblocks = 0;
    int64_t macroblocks = 0;  // of every picture

    explicit Parsed(const std::vector<uint8_t>& bytes) : stream(CH2HostStream::Parse(bytes))
    {
        for (const CH2HostStream::Slice& slice : stream.Slices()) {
            H2HostPreparedSlice prepared;
            if (!CH2HostSliceSetup::Prepare(slice, {}, prepared).IsOk()) {
                std::fprintf(stderr, "a slice of the benchmark stream is refused\n");
                std::abort();
            }
            frameHeightInMbs = int(slice.sps.FrameHeightInMbs());
            macroblocks += prepared.endMbAddr - prepared.mbAddr;
            if ((static_cast<int>(prepared.kind) & 3) == 1) {
                pMacroblocks += prepared.endMbAddr - prepared.mbAddr;
                pSlices.push_back(std::move(prepared));
            }
        }
    }
};

Parsed& Shared(bool cabac)
{
    static Parsed parsed[2] = {Parsed(Stream(false)), Parsed(Stream(true))};
    return parsed[cabac ? 1 : 0];
}

void SetRate(benchmark::State& state, double macroblocks)
{
    state.counters["mb_per_second"] = benchmark::Counter(macroblocks, benchmark::Counter::kIsIterationInvariantRate);
}

// Each case as a pass answering its seconds (the single-pass kernels' P
// calls only), and the macroblocks it counts.
auto FrontPass(benchmark::State& state, bool cabac, int32_t (*kernel)(H2KernelContext*))
{
    Parsed& p = Shared(cabac);
    std::vector<std::unique_ptr<CH2FrontSliceRig>> rigs;
    for (const H2HostPreparedSlice& slice : p.pSlices) {
        rigs.push_back(std::make_unique<CH2FrontSliceRig>(slice.picWidthInMbs, p.frameHeightInMbs,
                                                          slice.picSizeInMbs * kH2RecordLongSlots + 1,
                                                          slice.picSizeInMbs * 32 + 1));
        rigs.back()->Start(slice);
    }
    return [&state, kernel, rigs = std::move(rigs)] {
        const auto start = std::chrono::steady_clock::now();
        for (auto& rig : rigs) {
            rig->Restart();
            if (kernel(&rig->Context()) < 0)
                state.SkipWithError("a kernel failed");
            benchmark::DoNotOptimize(rig->Ring().base);
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
}

// The single-pass kernels over the whole stream; only the P-slice kernel
// calls are timed.
auto SinglePass(benchmark::State& state, bool cabac)
{
    return [&state, &p = Shared(cabac)] {
        std::chrono::steady_clock::duration timed{};
        CH2SingleDecoder::Options options;
        options.byteShuffles = true;
        options.kernel = [&](H2KernelKind kind, H2SliceContext* context) {
            if ((static_cast<int>(kind) & 3) != 1)
                return CH2SingleIntraDecoder::RunEntry(kind, context);
            const auto start = std::chrono::steady_clock::now();
            const int32_t status = CH2SingleIntraDecoder::RunEntry(kind, context);
            timed += std::chrono::steady_clock::now() - start;
            return status;
        };
        CH2SingleDecoder decoder(options);
        std::string error;
        if (!decoder.Decode(p.stream, error))
            state.SkipWithError(error.c_str());
        return std::chrono::duration<double>(timed).count();
    };
}

auto FrontBackPass(benchmark::State& state, bool cabac, bool twoThreads)
{
    CH2FrontBackDecoder::Options options;
    options.ringCapacity = kRingRecords * kH2RecordLongSlots + 1;
    options.motionCapacity = kRingRecords * 32 + 1;
    options.byteShuffles = true;
    options.backThread = twoThreads;
    return [&state, &p = Shared(cabac), options] {
        const auto start = std::chrono::steady_clock::now();
        CH2FrontBackDecoder decoder(options);
        std::string error;
        if (!decoder.Decode(p.stream, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(decoder.Frames().data());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
}

void Front(benchmark::State& state, bool cabac, int32_t (*kernel)(H2KernelContext*))
{
    auto pass = FrontPass(state, cabac, kernel);
    for (auto _ : state)
        pass();
    SetRate(state, double(Shared(cabac).pMacroblocks));
}

void Single(benchmark::State& state, bool cabac)
{
    auto pass = SinglePass(state, cabac);
    for (auto _ : state)
        state.SetIterationTime(pass());
    SetRate(state, double(Shared(cabac).pMacroblocks));
}

void FrontBack(benchmark::State& state, bool cabac, bool twoThreads)
{
    auto pass = FrontBackPass(state, cabac, twoThreads);
    for (auto _ : state)
        pass();
    SetRate(state, double(Shared(cabac).macroblocks));
}

// A pass of ours (counting macroblocks) and libavcodec's decode of the whole
// stream in turns.
template <class Pass>
void InTurns(benchmark::State& state, bool cabac, double macroblocks, Pass&& pass)
{
    CH264BenchLibavcodec peer(Stream(cabac), false);
    RunH264BenchTurns(state, peer, macroblocks, double(Shared(cabac).macroblocks),
                      [&](std::string&) { return pass(); });
}

// The whole stream's macroblocks per second (one I picture among eight).
void Libavcodec(benchmark::State& state, bool cabac)
{
    DecodeH264BenchStreamWithLibavcodec(state, Stream(cabac), false);
    SetRate(state, double(Shared(cabac).macroblocks));
}

void BM_P_Front_Scalar(benchmark::State& s) { Front(s, false, H2FrontScalar::H2FrontDecodeCavlcP); }
void BM_P_Front_Sse41(benchmark::State& s) { Front(s, false, H2FrontSse41::H2FrontDecodeCavlcP); }
void BM_P_Single_Sse41(benchmark::State& s) { Single(s, false); }
void BM_P_FrontBack_OneThread(benchmark::State& s) { FrontBack(s, false, false); }
void BM_P_FrontBack_TwoThreads(benchmark::State& s) { FrontBack(s, false, true); }
void BM_P_Libavcodec(benchmark::State& s) { Libavcodec(s, false); }
void BM_Cabac_P_Front_Scalar(benchmark::State& s) { Front(s, true, H2FrontScalar::H2FrontDecodeCabacP); }
void BM_Cabac_P_Front_Sse41(benchmark::State& s) { Front(s, true, H2FrontSse41::H2FrontDecodeCabacP); }
void BM_Cabac_P_Single_Sse41(benchmark::State& s) { Single(s, true); }
void BM_Cabac_P_FrontBack_OneThread(benchmark::State& s) { FrontBack(s, true, false); }
void BM_Cabac_P_FrontBack_TwoThreads(benchmark::State& s) { FrontBack(s, true, true); }
void BM_Cabac_P_Libavcodec(benchmark::State& s) { Libavcodec(s, true); }

BENCHMARK(BM_P_Front_Scalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_P_Front_Sse41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_P_Single_Sse41)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_P_FrontBack_OneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_P_FrontBack_TwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_P_Libavcodec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cabac_P_Front_Scalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cabac_P_Front_Sse41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cabac_P_Single_Sse41)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Cabac_P_FrontBack_OneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cabac_P_FrontBack_TwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cabac_P_Libavcodec)->Unit(benchmark::kMillisecond);

// Each case above beside libavcodec in turns, "<case>_Turns".
void RegisterTurns()
{
    for (const bool cabac : {false, true}) {
        const std::string prefix = cabac ? "BM_Cabac_P_" : "BM_P_";
        // wholeStream: the case counts every macroblock, not the P ones alone.
        const auto add = [&](const char* name, auto makePass, bool wholeStream) {
            benchmark::RegisterBenchmark((prefix + name + "_Turns").c_str(),
                                         [=](benchmark::State& state) {
                                             const Parsed& parsed = Shared(cabac);
                                             InTurns(state, cabac,
                                                     double(wholeStream ? parsed.macroblocks : parsed.pMacroblocks),
                                                     makePass(state));
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        };
        const auto scalar = cabac ? H2FrontScalar::H2FrontDecodeCabacP : H2FrontScalar::H2FrontDecodeCavlcP;
        const auto sse41 = cabac ? H2FrontSse41::H2FrontDecodeCabacP : H2FrontSse41::H2FrontDecodeCavlcP;
        add("Front_Scalar", [=](benchmark::State& s) { return FrontPass(s, cabac, scalar); }, false);
        add("Front_Sse41", [=](benchmark::State& s) { return FrontPass(s, cabac, sse41); }, false);
        add("Single_Sse41", [=](benchmark::State& s) { return SinglePass(s, cabac); }, false);
        add("FrontBack_OneThread", [=](benchmark::State& s) { return FrontBackPass(s, cabac, false); }, true);
        add("FrontBack_TwoThreads", [=](benchmark::State& s) { return FrontBackPass(s, cabac, true); }, true);
    }
}

void PrintRatios(const CBenchRateReporter& reporter, const std::string& prefix)
{
    const double* peer = reporter.Rate(prefix + "Libavcodec");
    if (peer == nullptr || *peer <= 0)
        return;
    for (const auto& [name, rate] : reporter.Rates()) {
        if (name.rfind(prefix, 0) != 0 || name == prefix + "Libavcodec" || IsH264BenchTurnsRow(name))
            continue;
        std::printf("%-34s %8.0f kMB/s   libavcodec %8.0f kMB/s   ratio %.2f\n", name.c_str(), rate / 1e3,
                    *peer / 1e3, rate / *peer);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    RegisterTurns();
    return RunH264KernelBenchmarks(argc, argv, {"mb_per_second", "rate_ratio"},
                                   [](const CBenchRateReporter& reporter) {
                                       PrintRatios(reporter, "BM_P_");
                                       PrintRatios(reporter, "BM_Cabac_P_");
                                       PrintH264BenchTurns(reporter, "libavcodec");
                                   });
}
