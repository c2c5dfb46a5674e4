// CAVLC P and B macroblocks per second of the single-pass kernels on 1080p
// x264 streams made at start-up (P frames with two references; B frames,
// two between references, spatial direct), beside libavcodec's h264 decoder
// on the same file in the same process (one thread, loop filter skipped).
// Our side times the kernel calls alone (manual time): the host prepares
// pictures, lists and weights around them. The interpolation functions the
// kernels call are the host's reference ones, or the back end's vector
// interpolation kernels (rows "Lowpass"). Forms: scalar and SSE4.1. Also the cost of the 32-bit weighted
// path: the B stream with every piece weighted by pairs of 100 (wide lanes)
// beside pairs of 32 with shift 5 (16-bit lanes). The "Paired" rows time
// ours and libavcodec taking turns in the same iterations, so that both see
// the same load on a shared machine; the "_Turns" rows do the same with the
// one going first alternating and keep the median of the turn ratios.
// Prints each ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "BenchRateReporter.h"
#include "H264BenchStreams.h"
#include "portable-core/decoderkernels/h264single/H2SingleKernels.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"
#include "tests/support/decoderkernels/h264host/CH2HostWeightTables.h"
#include "tests/support/decoderkernels/h264single/CH2SingleDecoder.h"
#include "tests/support/decoderkernels/h264single/H2LowpassFunctionTables.h"

namespace {

constexpr int kFrames = 8;
constexpr double kMacroblocks = double(kFrames) * 120 * 68;

const std::vector<uint8_t>& Stream(bool b)
{
    static const std::vector<uint8_t> streams[2] = {
        MakeX264Stream("h264-single-inter-bench", kFrames, false, "--bframes 0 --ref 2"),
        MakeX264Stream("h264-single-inter-bench", kFrames, false, "--bframes 2 --b-pyramid none --direct spatial")};
    return streams[b ? 1 : 0];
}

const CH2HostStream& Parsed(bool b)
{
    static const CH2HostStream streams[2] = {CH2HostStream::Parse(Stream(false)), CH2HostStream::Parse(Stream(true))};
    return streams[b ? 1 : 0];
}

// One decode of the stream by ours, answering the seconds of the kernel
// calls (negative on failure, with error set). Weights: 0 the stream's own,
// else every pair (w, w) with shift 5 and all pieces weighted. lowpass: the
// back end's interpolation kernels.
class InterPass {
public:
    InterPass(bool b, const H2SingleKernel* kernels, int weight, bool lowpass)
        : mB(b),
          mPairs(33 * 33, H2WeightPair{int16_t(weight), int16_t(weight), int16_t(weight), int16_t(weight),
                                       int16_t(weight), int16_t(weight), 0})
    {
        CH2SingleDecoder::Options options;
        if (lowpass)
            options.interpolation = H2InstallLowpassInterpolation;
        options.kernel = [this, kernels, weight](H2KernelKind kind, H2SliceContext* context) {
            if (weight != 0 && int(kind) % 4 >= 2) {
                context->mWeightEntries[0] = {mPairs.data(), 5, 5, 0xFFF, {}};
                context->mWeightL0Count = 32;
            }
            const auto start = std::chrono::steady_clock::now();
            const int32_t status = kernels[int(kind)](context);
            mSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            return status;
        };
        mDecoder = std::make_unique<CH2SingleDecoder>(options);
    }

    double operator()(std::string& error)
    {
        mSeconds = 0;
        return mDecoder->Decode(Parsed(mB), error) ? mSeconds : -1.0;
    }

private:
    bool mB;
    std::vector<H2WeightPair> mPairs;
    double mSeconds = 0;
    std::unique_ptr<CH2SingleDecoder> mDecoder;
};

// paired: libavcodec decodes the same file after ours in every iteration,
// timed apart; counter "ratio" is our rate over its rate.
void Ours(benchmark::State& state, bool b, const H2SingleKernel* kernels, int weight, bool lowpass = false,
          bool paired = false)
{
    InterPass pass(b, kernels, weight, lowpass);
    std::unique_ptr<CH264BenchLibavcodec> peer;
    if (paired)
        peer = std::make_unique<CH264BenchLibavcodec>(Stream(b));
    double oursTotal = 0, peerTotal = 0;
    RunH264BenchIterations(state, peer.get(), pass, oursTotal, peerTotal);
    state.counters["mb_per_second"] = benchmark::Counter(kMacroblocks, benchmark::Counter::kIsIterationInvariantRate);
    if (peer && peerTotal > 0 && oursTotal > 0) {
        state.counters["libavcodec_mb_per_second"] = double(state.iterations()) * kMacroblocks / peerTotal;
        state.counters["ratio"] = peerTotal / oursTotal;
    }
}

// Ours and libavcodec in turns (bench/BenchTurns.h), the one going first
// alternating.
void OursInTurns(benchmark::State& state, bool b, const H2SingleKernel* kernels, bool lowpass)
{
    InterPass pass(b, kernels, 0, lowpass);
    CH264BenchLibavcodec peer(Stream(b));
    RunH264BenchTurns(state, peer, kMacroblocks, kMacroblocks, pass);
}

// The 32-bit weighted path (pairs of 100) in turns with the 16-bit one
// (pairs of 32) as its peer.
void WeightsInTurns(benchmark::State& state)
{
    InterPass wide(true, H2SingleSse41::kKernels, 100, false);
    InterPass narrow(true, H2SingleSse41::kKernels, 32, false);
    std::string error;
    CBenchTurns turns(state, kMacroblocks);
    const auto timed = [&](InterPass& pass) {
        const double seconds = pass(error);
        if (seconds >= 0)
            return seconds;
        state.SkipWithError(error.c_str());
        return 0.0;
    };
    for (auto _ : state)
        turns.TurnTimedBy([&] { return timed(wide); }, [&] { return timed(narrow); });
}

void Libavcodec(benchmark::State& state, bool b)
{
    DecodeH264BenchStreamWithLibavcodec(state, Stream(b));
    state.counters["mb_per_second"] = benchmark::Counter(kMacroblocks, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_P_Scalar(benchmark::State& state) { Ours(state, false, H2SingleScalar::kKernels, 0); }
void BM_P_Sse41(benchmark::State& state) { Ours(state, false, H2SingleSse41::kKernels, 0); }
void BM_P_Sse41_Lowpass(benchmark::State& state) { Ours(state, false, H2SingleSse41::kKernels, 0, true); }
void BM_P_Libavcodec(benchmark::State& state) { Libavcodec(state, false); }
void BM_B_Scalar(benchmark::State& state) { Ours(state, true, H2SingleScalar::kKernels, 0); }
void BM_B_Sse41(benchmark::State& state) { Ours(state, true, H2SingleSse41::kKernels, 0); }
void BM_B_Sse41_Lowpass(benchmark::State& state) { Ours(state, true, H2SingleSse41::kKernels, 0, true); }
void BM_B_Libavcodec(benchmark::State& state) { Libavcodec(state, true); }
void BM_P_Sse41_Lowpass_Paired(benchmark::State& state) { Ours(state, false, H2SingleSse41::kKernels, 0, true, true); }
void BM_B_Sse41_Lowpass_Paired(benchmark::State& state) { Ours(state, true, H2SingleSse41::kKernels, 0, true, true); }
void BM_B_Sse41_Weights32(benchmark::State& state) { Ours(state, true, H2SingleSse41::kKernels, 32); }
void BM_B_Sse41_Weights100(benchmark::State& state) { Ours(state, true, H2SingleSse41::kKernels, 100); }

BENCHMARK(BM_P_Scalar)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_P_Sse41)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_P_Sse41_Lowpass)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_P_Libavcodec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_B_Scalar)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_B_Sse41)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_B_Sse41_Lowpass)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_B_Libavcodec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_P_Sse41_Lowpass_Paired)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_B_Sse41_Lowpass_Paired)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_B_Sse41_Weights32)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_B_Sse41_Weights100)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_P_Scalar_Turns(benchmark::State& state) { OursInTurns(state, false, H2SingleScalar::kKernels, false); }
void BM_P_Sse41_Turns(benchmark::State& state) { OursInTurns(state, false, H2SingleSse41::kKernels, false); }
void BM_P_Sse41_Lowpass_Turns(benchmark::State& state) { OursInTurns(state, false, H2SingleSse41::kKernels, true); }
void BM_B_Scalar_Turns(benchmark::State& state) { OursInTurns(state, true, H2SingleScalar::kKernels, false); }
void BM_B_Sse41_Turns(benchmark::State& state) { OursInTurns(state, true, H2SingleSse41::kKernels, false); }
void BM_B_Sse41_Lowpass_Turns(benchmark::State& state) { OursInTurns(state, true, H2SingleSse41::kKernels, true); }
void BM_B_Sse41_Weights100_Turns(benchmark::State& state) { WeightsInTurns(state); }

BENCHMARK(BM_P_Scalar_Turns)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_P_Sse41_Turns)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_P_Sse41_Lowpass_Turns)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_B_Scalar_Turns)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_B_Sse41_Turns)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_B_Sse41_Lowpass_Turns)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_B_Sse41_Weights100_Turns)->Unit(benchmark::kMillisecond)->UseManualTime();

void Ratio(const CBenchRateReporter& reporter, const char* ours, const char* theirs, const char* what)
{
    const double* a = reporter.Rate(ours);
    const double* b = reporter.Rate(theirs);
    if (a != nullptr && b != nullptr && *b > 0)
        std::printf("%s: %.2fx %s\n", ours, *a / *b, what);
}

}  // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_QUIET);
    benchmark::Initialize(&argc, argv);
    // The paired rows keep their median ratio.
    CBenchRateReporter reporter({"mb_per_second", "ratio", "rate_ratio"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* p : {"BM_P_Scalar", "BM_P_Sse41", "BM_P_Sse41_Lowpass"})
        Ratio(reporter, p, "BM_P_Libavcodec", "of libavcodec");
    for (const char* b : {"BM_B_Scalar", "BM_B_Sse41", "BM_B_Sse41_Lowpass"})
        Ratio(reporter, b, "BM_B_Libavcodec", "of libavcodec");
    Ratio(reporter, "BM_B_Sse41_Weights100", "BM_B_Sse41_Weights32", "of the 16-bit weighted path (32-bit lanes)");
    for (const char* paired : {"BM_P_Sse41_Lowpass_Paired", "BM_B_Sse41_Lowpass_Paired"})
        if (const double* ratio = reporter.Rate(paired))
            std::printf("%s: %.2fx of libavcodec (taking turns in each iteration)\n", paired, *ratio);
    PrintH264BenchTurns(reporter, "libavcodec, or the 16-bit weighted path for Weights100");
    benchmark::Shutdown();
    return 0;
}
