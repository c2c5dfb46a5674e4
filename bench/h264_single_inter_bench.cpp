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
// the same load on a shared machine. Prints each ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <memory>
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

// Weights: 0 the stream's own, else every pair (w, w) with shift 5 and all
// pieces weighted. lowpass: the back end's interpolation kernels.
// paired: libavcodec decodes the same file after ours in every iteration,
// timed apart; counter "ratio" is our rate over its rate.
void Ours(benchmark::State& state, bool b, const H2SingleKernel* kernels, int weight, bool lowpass = false,
          bool paired = false)
{
    CH2SingleDecoder::Options options;
    if (lowpass)
        options.interpolation = H2InstallLowpassInterpolation;
    double seconds = 0;
    std::vector<H2WeightPair> pairs(33 * 33, H2WeightPair{int16_t(weight), int16_t(weight), int16_t(weight),
                                                          int16_t(weight), int16_t(weight), int16_t(weight), 0});
    options.kernel = [&](H2KernelKind kind, H2SliceContext* context) {
        if (weight != 0 && int(kind) % 4 >= 2) {
            context->mWeightEntries[0] = {pairs.data(), 5, 5, 0xFFF, {}};
            context->mWeightL0Count = 32;
        }
        const auto start = std::chrono::steady_clock::now();
        const int32_t status = kernels[int(kind)](context);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return status;
    };
    CH2SingleDecoder decoder(options);
    std::unique_ptr<CH264BenchLibavcodec> peer;
    if (paired)
        peer = std::make_unique<CH264BenchLibavcodec>(Stream(b));
    double oursTotal = 0, peerTotal = 0;
    RunH264BenchIterations(
        state, peer.get(),
        [&](std::string& error) {
            seconds = 0;
            return decoder.Decode(Parsed(b), error) ? seconds : -1.0;
        },
        oursTotal, peerTotal);
    state.counters["mb_per_second"] = benchmark::Counter(kMacroblocks, benchmark::Counter::kIsIterationInvariantRate);
    if (peer && peerTotal > 0 && oursTotal > 0) {
        state.counters["libavcodec_mb_per_second"] = double(state.iterations()) * kMacroblocks / peerTotal;
        state.counters["ratio"] = peerTotal / oursTotal;
    }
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
    CBenchRateReporter reporter({"mb_per_second", "ratio"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* p : {"BM_P_Scalar", "BM_P_Sse41", "BM_P_Sse41_Lowpass"})
        Ratio(reporter, p, "BM_P_Libavcodec", "of libavcodec");
    for (const char* b : {"BM_B_Scalar", "BM_B_Sse41", "BM_B_Sse41_Lowpass"})
        Ratio(reporter, b, "BM_B_Libavcodec", "of libavcodec");
    Ratio(reporter, "BM_B_Sse41_Weights100", "BM_B_Sse41_Weights32", "of the 16-bit weighted path (32-bit lanes)");
    for (const char* paired : {"BM_P_Sse41_Lowpass_Paired", "BM_B_Sse41_Lowpass_Paired"})
        if (const double* ratio = reporter.Rate(paired))
            std::printf("%s: %.2fx of libavcodec (taking turns in each iteration)\n", paired, *ratio);
    benchmark::Shutdown();
    return 0;
}
