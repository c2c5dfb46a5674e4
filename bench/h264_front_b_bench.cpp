// CAVLC and CABAC B macroblocks per second of the front-end kernels on 1080p
// x264 streams made at start-up (two B frames between references, spatial
// direct for CAVLC, temporal for CABAC), beside the single-pass kernels and
// libavcodec's h264 decoder on the same file in the same process (one
// thread, loop filter skipped). The front end decodes each B slice of the
// stream into large rings over a patterned co-located picture (the records
// consumed at once); the single-pass kernels decode the whole stream as a
// caller would, and only their B slice calls are timed. Both sides time the
// kernel calls alone (manual time). libavcodec decodes the whole stream:
// its rate counts every macroblock of every frame, I and P included. Prints
// the front end's ratio to the single-pass kernels and to libavcodec; the
// "_Turns" rows run each pair in turns within every iteration and print the
// median of the turn ratios.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchRateReporter.h"
#include "H264BenchStreams.h"
#include "portable-core/decoderkernels/h264front/H2FrontKernels.h"
#include "portable-core/decoderkernels/h264single/H2SingleKernels.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"
#include "tests/support/decoderkernels/h264single/CH2SingleDecoder.h"
#include "tests/support/decoderkernels/h264single/CH2SingleSliceRig.h"

namespace {

constexpr int kFrames = 9;
constexpr double kStreamMacroblocks = double(kFrames) * 120 * 68;

const std::vector<uint8_t>& Stream(bool cabac)
{
    static const std::vector<uint8_t> streams[2] = {
        MakeX264Stream("h264-front-b-bench", kFrames, false, "--bframes 2 --b-pyramid none --direct spatial"),
        MakeX264Stream("h264-front-b-bench-cabac", kFrames, true, "--bframes 2 --b-pyramid none --direct temporal")};
    return streams[cabac ? 1 : 0];
}

const CH2HostStream& Parsed(bool cabac)
{
    static const CH2HostStream streams[2] = {CH2HostStream::Parse(Stream(false)), CH2HostStream::Parse(Stream(true))};
    return streams[cabac ? 1 : 0];
}

// The B slices, prepared once, with a single-pass rig each whose patterned
// reference is their co-located picture.
struct BSlices {
    std::vector<H2HostPreparedSlice> slices;
    std::vector<std::unique_ptr<CH2SingleSliceRig>> colocated;
    int frameHeightInMbs = 0;
    int64_t macroblocks = 0;

    explicit BSlices(bool cabac)
    {
        for (const CH2HostStream::Slice& slice : Parsed(cabac).Slices()) {
            if (!slice.header.IsB())
                continue;
            H2HostPreparedSlice prepared;
            if (!CH2HostSliceSetup::Prepare(slice, {}, prepared).IsOk()) {
                std::fprintf(stderr, "a B slice could not be set up\n");
                std::abort();
            }
            frameHeightInMbs = int(slice.sps.FrameHeightInMbs());
            macroblocks += prepared.endMbAddr - prepared.mbAddr;
            colocated.push_back(std::make_unique<CH2SingleSliceRig>(prepared.picWidthInMbs, frameHeightInMbs));
            colocated.back()->Run(prepared);
            slices.push_back(std::move(prepared));
        }
    }
};

BSlices& Shared(bool cabac)
{
    static BSlices shared[2] = {BSlices(false), BSlices(true)};
    return shared[cabac ? 1 : 0];
}

// Each case as a pass answering the seconds of its B kernel calls.
auto FrontPass(benchmark::State& state, bool cabac, const H2FrontKernel* kernels)
{
    BSlices& b = Shared(cabac);
    std::vector<std::unique_ptr<CH2FrontSliceRig>> rigs;
    for (size_t i = 0; i < b.slices.size(); ++i) {
        const H2HostPreparedSlice& slice = b.slices[i];
        rigs.push_back(std::make_unique<CH2FrontSliceRig>(slice.picWidthInMbs, b.frameHeightInMbs,
                                                          slice.picSizeInMbs * kH2RecordLongSlots + 1,
                                                          slice.picSizeInMbs * CH2FrontSliceRig::kMotionMargin + 1));
        rigs.back()->SetColocated(&b.colocated[i]->SliceTables());
        rigs.back()->Start(slice);
    }
    return [&state, &b, kernels, rigs = std::move(rigs)] {
        double seconds = 0;
        for (size_t i = 0; i < rigs.size(); ++i) {
            CH2FrontSliceRig& rig = *rigs[i];
            rig.Restart();
            const auto start = std::chrono::steady_clock::now();
            const int32_t result = kernels[int(b.slices[i].kind)](&rig.Context());
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (result < 0 || rig.Context().queueFull != 0)
                state.SkipWithError("a kernel failed");
            benchmark::DoNotOptimize(rig.Ring().base);
        }
        return seconds;
    };
}

void Front(benchmark::State& state, bool cabac, const H2FrontKernel* kernels)
{
    auto pass = FrontPass(state, cabac, kernels);
    for (auto _ : state)
        state.SetIterationTime(pass());
    state.counters["mb_per_second"] =
        benchmark::Counter(double(Shared(cabac).macroblocks), benchmark::Counter::kIsIterationInvariantRate);
}

// The single-pass kernels over the whole stream, their B calls alone timed;
// macroblocks: the B macroblocks of the last pass.
class SinglePass {
public:
    SinglePass(benchmark::State& state, bool cabac) : mState(state), mCabac(cabac)
    {
        CH2SingleDecoder::Options options;
        options.kernel = [this](H2KernelKind kind, H2SliceContext* context) {
            if (int(kind) % 4 < 2)
                return H2SingleSse41::kKernels[int(kind)](context);
            const int32_t before = context->mPicture->mMbCount;
            const auto start = std::chrono::steady_clock::now();
            const int32_t status = H2SingleSse41::kKernels[int(kind)](context);
            mSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            macroblocks += context->mPicture->mMbCount - before;
            return status;
        };
        mDecoder = std::make_unique<CH2SingleDecoder>(options);
    }

    double operator()()
    {
        mSeconds = 0;
        macroblocks = 0;
        std::string error;
        if (!mDecoder->Decode(Parsed(mCabac), error))
            mState.SkipWithError(error.c_str());
        return mSeconds;
    }

    int64_t macroblocks = 0;

private:
    benchmark::State& mState;
    bool mCabac;
    double mSeconds = 0;
    std::unique_ptr<CH2SingleDecoder> mDecoder;
};

void Single(benchmark::State& state, bool cabac)
{
    SinglePass pass(state, cabac);
    for (auto _ : state)
        state.SetIterationTime(pass());
    state.counters["mb_per_second"] =
        benchmark::Counter(double(pass.macroblocks), benchmark::Counter::kIsIterationInvariantRate);
}

// A front-end pass in turns with libavcodec's decode of the whole stream, or
// with the single-pass kernels' B calls.
void FrontInTurns(benchmark::State& state, bool cabac, const H2FrontKernel* kernels, bool withSingle)
{
    auto front = FrontPass(state, cabac, kernels);
    const double macroblocks = double(Shared(cabac).macroblocks);
    if (!withSingle) {
        CH264BenchLibavcodec peer(Stream(cabac));
        RunH264BenchTurns(state, peer, macroblocks, kStreamMacroblocks, [&](std::string&) { return front(); });
        return;
    }
    SinglePass single(state, cabac);
    single();
    CBenchTurns turns(state, macroblocks, double(single.macroblocks));
    for (auto _ : state)
        turns.TurnTimedBy(front, single);
}

void SingleInTurns(benchmark::State& state, bool cabac)
{
    SinglePass single(state, cabac);
    single();
    CH264BenchLibavcodec peer(Stream(cabac));
    RunH264BenchTurns(state, peer, double(single.macroblocks), kStreamMacroblocks,
                      [&](std::string&) { return single(); });
}

void Libavcodec(benchmark::State& state, bool cabac)
{
    DecodeH264BenchStreamWithLibavcodec(state, Stream(cabac));
    state.counters["mb_per_second"] =
        benchmark::Counter(kStreamMacroblocks, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_B_Front_Scalar(benchmark::State& state) { Front(state, false, H2FrontScalar::kKernels); }
void BM_B_Front_Sse41(benchmark::State& state) { Front(state, false, H2FrontSse41::kKernels); }
void BM_B_Single_Sse41(benchmark::State& state) { Single(state, false); }
void BM_B_Libavcodec(benchmark::State& state) { Libavcodec(state, false); }
void BM_Cabac_B_Front_Scalar(benchmark::State& state) { Front(state, true, H2FrontScalar::kKernels); }
void BM_Cabac_B_Front_Sse41(benchmark::State& state) { Front(state, true, H2FrontSse41::kKernels); }
void BM_Cabac_B_Single_Sse41(benchmark::State& state) { Single(state, true); }
void BM_Cabac_B_Libavcodec(benchmark::State& state) { Libavcodec(state, true); }

BENCHMARK(BM_B_Front_Scalar)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_B_Front_Sse41)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_B_Single_Sse41)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_B_Libavcodec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cabac_B_Front_Scalar)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Cabac_B_Front_Sse41)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Cabac_B_Single_Sse41)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Cabac_B_Libavcodec)->Unit(benchmark::kMillisecond);

// The front-end cases in turns with libavcodec ("<case>_Turns") and with the
// single-pass kernels ("<case>_VsSingle_Turns"), and the single-pass kernels
// in turns with libavcodec.
void RegisterTurns()
{
    for (const bool cabac : {false, true}) {
        const std::string prefix = cabac ? "BM_Cabac_B_" : "BM_B_";
        for (const bool scalar : {true, false}) {
            const H2FrontKernel* kernels = scalar ? H2FrontScalar::kKernels : H2FrontSse41::kKernels;
            const std::string name = prefix + (scalar ? "Front_Scalar" : "Front_Sse41");
            for (const bool withSingle : {false, true})
                benchmark::RegisterBenchmark((name + (withSingle ? "_VsSingle_Turns" : "_Turns")).c_str(),
                                             [=](benchmark::State& state) {
                                                 FrontInTurns(state, cabac, kernels, withSingle);
                                             })
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime();
        }
        benchmark::RegisterBenchmark((prefix + "Single_Sse41_Turns").c_str(),
                                     [=](benchmark::State& state) { SingleInTurns(state, cabac); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
}

void Ratio(const CBenchRateReporter& reporter, const std::string& ours, const std::string& theirs)
{
    const double* a = reporter.Rate(ours);
    const double* b = reporter.Rate(theirs);
    if (a != nullptr && b != nullptr && *b > 0)
        std::printf("%-26s %8.0f kMB/s   %-24s %8.0f kMB/s   ratio %.2f\n", ours.c_str(), *a / 1e3,
                    theirs.c_str(), *b / 1e3, *a / *b);
}

}  // namespace

int main(int argc, char** argv)
{
    RegisterTurns();
    return RunH264KernelBenchmarks(argc, argv, {"mb_per_second", "rate_ratio"},
                                   [](const CBenchRateReporter& reporter) {
                                       for (const char* prefix : {"BM_B_", "BM_Cabac_B_"}) {
                                           for (const char* form : {"Front_Scalar", "Front_Sse41"}) {
                                               Ratio(reporter, std::string(prefix) + form,
                                                     std::string(prefix) + "Single_Sse41");
                                               Ratio(reporter, std::string(prefix) + form,
                                                     std::string(prefix) + "Libavcodec");
                                           }
                                       }
                                       PrintH264BenchTurns(reporter, "libavcodec or the single-pass kernels");
                                   });
}
