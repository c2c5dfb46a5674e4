// The MPEG-2 slice kernels: inverse DCT blocks per second, SSE4.1 beside the
// scalar reference; and macroblocks per second of intra-slice decoding
// (Mpeg2SliceIMap, both forms) of the SD 4:2:2 intra fixture beside
// libavcodec's mpeg2video decoder with one thread on the same bytes; and
// frames per second of P/B decoding of 720x576 and 1920x1080 streams (made by
// libavcodec's encoder when the benchmark runs: -g 12 -bf 2, a moving
// textured picture) through the kernels of group 1, Uyvy and PlanarFiltered
// (SSE4.1), beside libavcodec decoding the same bytes with one thread. The
// kernels' slices and picture setups are taken from the host once, before
// timing; libavcodec gets the stream's pictures as packets, parsed once.
// The "Turns" runs decode the 1920x1080 stream with group 1 or Uyvy and with
// libavcodec in turns within each iteration (bench/BenchTurns.h). Prints the
// ratios.
#include "BenchRateReporter.h"
#include "BenchTurns.h"
#include "MpegBenchRecording.h"
#include "MpegBenchSlices.h"
#include "MpegVideoBenchStreams.h"
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/decoderkernels/mpeg2video/QV_MPEG2.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegBlockStages.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegVideoLookupTables.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The benchmarks draw on three inputs built on first use and kept in function-local statics:
// synthetic IDCT blocks, the slices captured from the fixture, and one recording per picture
// width. Each kernel benchmark fetches its input and sets up its kernel before the timed loop,
// then reports items per second, or leaves the timing to CBenchTurns where two decoders alternate.
// The slice loops collect failures in a mask that is tested after timing, so a decode that stops
// early ends as an error and not as a fast result. main gathers the rates in one reporter, and
// PrintRatios divides them once the runs are over.
const std::string kStream = std::string(PONTARO_SOURCE_DIR) + "/tests/fixtures/decoderkernels/mpeg2-720x576-422-intra.m2v";

// A file that cannot be opened gives an empty vector and no error, so the caller has to notice the
// lack of data itself.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool HasSse41() { return (NoxCpuInfo.featureFlags & NoxCpuSSE41) != 0; }

// ---- Inverse DCT ----

struct IdctInput {
    MpegIdctConstantValues values = MpegVideoLookupTables::IdctConstants();
    MpegIdctOperands operands{};
    std::vector<std::array<int16_t, 64>> blocks;
    IdctInput()
    {
        for (int r = 0; r < 8; ++r)
            operands.rowRounders[r] = values.rowRounders[r];
        operands.columnConstants[0] = values.tan1;
        operands.columnConstants[1] = values.tan2;
        operands.columnConstants[2] = values.tan3MinusOne;
        operands.columnConstants[3] = values.cos4MinusOne;
        for (int t = 0; t < 4; ++t)
            for (int v = 0; v < 4; ++v)
                operands.rowTables[t][v] = values.rowTables[t][v];
        // Blocks as the decoder leaves them: a DC and a few low-frequency coefficients.
        std::mt19937 random(69);
        // The count must stay a power of two that matches the mask 1023 in RunIdct. The generator
        // has a constant seed, so both transforms work on the same blocks in each run of the
        // program.
        blocks.resize(1024);
        for (auto& b : blocks) {
            b.fill(0);
            // The DC lies between 1024 - 512 = 512 and 1024 + 1023 - 512 = 1535.
            b[0] = int16_t(1024 + int(random() % 1024) - 512);
            // Six draws give at most six coefficients, from -200 to 199, since a position can come
            // up twice. Position 0 can come up as well, and the small value then replaces the DC.
            for (int i = 0; i < 6; ++i)
                b[random() % 24] = int16_t(int(random() % 400) - 200);
        }
    }
};

const IdctInput& Idct()
{
    // The library may call a benchmark function several times while it looks for an iteration
    // count; the static keeps the blocks from being made again.
    static const IdctInput input;
    return input;
}

void RunIdct(benchmark::State& state, void (*transform)(int16_t*, const MpegIdctOperands&))
{
    const IdctInput& in = Idct();
    // Aligned for 16-byte SSE access, which the element type of the block vector does not promise
    // by itself.
    alignas(16) int16_t block[64];
    size_t next = 0;
    for (auto _ : state) {
        // The transform gets a writable block, so each iteration starts from a fresh copy and
        // never from an earlier result. The 128-byte copy is timed in both forms and pulls their
        // ratio slightly towards 1.
        std::memcpy(block, in.blocks[next].data(), sizeof block);
        transform(block, in.operands);
        benchmark::DoNotOptimize(block);
        // Wraps without a division: after block 1023, 1024 & 1023 gives 0.
        next = (next + 1) & 1023;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_InverseDct_Sse41(benchmark::State& state)
{
    // The SSE4.1 function is passed straight to RunIdct with no dispatcher between them, so
    // nothing would fall back to the scalar form on a CPU that lacks the instructions.
    if (!HasSse41()) {
        state.SkipWithError("no SSE4.1");
        return;
    }
    RunIdct(state, MpegInverseDctSse41);
}

void BM_InverseDct_Scalar(benchmark::State& state) { RunIdct(state, MpegInverseDctScalar); }

// ---- Intra-slice decoding ----

using Slices = MpegBenchSlices;

// The fixture's slices as the host hands them over, with the picture's tables copied out.
const Slices& TheSlices()
{
    static const std::unique_ptr<Slices> slices = Slices::Capture(ReadFile(kStream), false, ResultNoMacroblock);
    return *slices;
}

void BM_IntraSlices_Mpeg2SliceIMap(benchmark::State& state, bool simd)
{
    if (simd && !HasSse41()) {
        state.SkipWithError("no SSE4.1");
        return;
    }
    const Slices& s = TheSlices();
    // Without this test an empty capture would time passes that decode nothing.
    if (s.slices.empty()) {
        state.SkipWithError("the fixture gave no slices");
        return;
    }
    // The scalar run masks out the SSE4.1 bit alone and leaves the other features as they are. The
    // object needs a name: a temporary would be destroyed at the end of this statement, before the
    // loop.
    CNoxCpuFeatureOverride form(simd ? NoxCpuInfo.featureFlags : NoxCpuInfo.featureFlags & ~NoxCpuSSE41);
    // A local copy, because the shared capture is const and the pointers to planes, modes and
    // matrices are set here to the storage the capture owns.
    MpegPictureSetup setup = s.setup;
    for (int c = 0; c < 3; ++c)
        setup.picturePlanes[c] = s.frame->Plane(c);
    setup.macroblockModes = s.modes.data();
    const BlockDescriptor* lists[2] = {s.lists[0].data(), s.lists[1].data()};
    setup.weightingMatrices = s.weights.data();
    MacroblockModeTable modes{9, s.modes.data()};
    Mpeg2PictureContext context{};
    CMpeg2SliceKernelAdapter::FillContext(setup, &modes, lists, context);
    // Room for one bit per macroblock, rounded up to whole bytes: a limit of 1620 (45 by 36
    // macroblocks) gives 1627 / 8 = 203 bytes. It is zeroed once; a later iteration starts with
    // what the one before left in it.
    std::vector<uint8_t> map(size_t(setup.macroblockLimit + 7) / 8);
    alignas(16) Mpeg2SliceWork work;
    uint32_t failed = 0;
    for (auto _ : state) {
        for (const Slices::Slice& slice : s.slices) {
            // Made anew for each slice, since the kernel receives it by pointer and can move it;
            // the next iteration has to begin at the slice's first bit again.
            KernelBitCursor cursor{slice.bytes.data(), slice.bitOffset};
            Mpeg2SliceParams params{&context, &cursor, map.data(), &work, slice.row, slice.quantiserScale, 0, 0};
            // Adds a bit when a slice did not end at a start code: if the result has the flag, its
            // complement lacks it and the AND gives 0. The OR keeps a failure through all later
            // slices without a branch in the timed loop.
            failed |= ~Mpeg2SliceIMapEntry(&params) & ResultEndedAtStartCode;
        }
        benchmark::ClobberMemory();
    }
    if (failed)
        state.SkipWithError("a slice failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * s.macroblocks);
}

void BM_IntraSlices_Mpeg2SliceIMap_Sse41(benchmark::State& state) { BM_IntraSlices_Mpeg2SliceIMap(state, true); }
void BM_IntraSlices_Mpeg2SliceIMap_Scalar(benchmark::State& state) { BM_IntraSlices_Mpeg2SliceIMap(state, false); }

void BM_IntraSlices_Libavcodec(benchmark::State& state)
{
    // PrintRatios divides the kernels' macroblocks per second by this run's rate, so both have to
    // count in the same unit.
    DecodeMpegBenchStreamWithLibavcodec(state, AV_CODEC_ID_MPEG2VIDEO, ReadFile(kStream), true);
}

// ---- P/B decoding ----

using Recording = MpegBenchRecording;

const Recording& RecordingOf(int width, int height)
{
    // The key is the width alone, so a width may be used with one height only: 720 goes with 576
    // and 1920 with 1080. References to map entries stay valid when the other size is added.
    static std::map<int, std::unique_ptr<Recording>> recordings;
    std::unique_ptr<Recording>& r = recordings[width];
    // 25 frames, GOP 12 with two B frames.
    if (!r)
        r = Recording::Record(EncodeMpegBenchStream({.width = width, .height = height}));
    return *r;
}

void PredictedDecode(benchmark::State& state, int width, int height, int group)
{
    if (!HasSse41()) {
        state.SkipWithError("no SSE4.1");
        return;
    }
    const Recording& r = RecordingOf(width, height);
    if (r.slices.empty()) {
        state.SkipWithError("libavcodec made no stream");
        return;
    }
    CMpeg2SliceKernelAdapter kernel(group, group == 1);
    kernel.SetKeepRecords(false);
    uint32_t failed = 0;
    for (auto _ : state) {
        // The recorded order must be kept: P and B pictures are predicted from pictures decoded
        // before them. Each slice names its picture, whose setup goes along with the call.
        for (const Recording::Slice& slice : r.slices)
            failed |= ~kernel.DecodeSlice(r.pictures[slice.picture].setup, slice.call) & ResultEndedAtStartCode;
        benchmark::ClobberMemory();
    }
    if (failed)
        state.SkipWithError("a slice failed");
    // Counts displayed pictures, so the rate is frames per second: 40 passes over 25 pictures in 2
    // s give 500.
    state.SetItemsProcessed(int64_t(state.iterations()) * r.displayed);
}

// Our decode of the stream and libavcodec's, in turns.
void PredictedTurns(benchmark::State& state, int width, int height, int group)
{
    if (!HasSse41()) {
        state.SkipWithError("no SSE4.1");
        return;
    }
    const Recording& r = RecordingOf(width, height);
    CMpegBenchLibavcodec peer(AV_CODEC_ID_MPEG2VIDEO, r.stream);
    if (r.slices.empty() || !peer.Error().empty()) {
        state.SkipWithError("libavcodec made no stream or cannot decode it");
        return;
    }
    CMpeg2SliceKernelAdapter kernel(group, group == 1);
    kernel.SetKeepRecords(false);
    uint32_t failed = 0;
    int64_t pictures = 0;
    {
        // The inner block ends the life of this object right after the loop, before the checks
        // below can mark the run as failed.
        CBenchTurns turns(state, r.displayed);
        for (auto _ : state) {
            // Our decode is the first argument and the peer's the second. Both lambdas write to
            // locals declared outside the block, so the results outlive it.
            turns.Turn(
                [&] {
                    for (const Recording::Slice& slice : r.slices)
                        failed |=
                            ~kernel.DecodeSlice(r.pictures[slice.picture].setup, slice.call) & ResultEndedAtStartCode;
                    benchmark::ClobberMemory();
                },
                [&] { pictures = peer.Decode(); });
        }
    }
    // failed covers all passes, while pictures holds the count of the last pass alone. With 25
    // displayed pictures, a peer that puts out 24 fails the run, as it would have done less work.
    if (failed || pictures != r.displayed)
        state.SkipWithError("a slice failed, or libavcodec put out another number of pictures");
}

void PredictedLibavcodec(benchmark::State& state, int width, int height)
{
    DecodeMpegBenchStreamWithLibavcodec(state, AV_CODEC_ID_MPEG2VIDEO, RecordingOf(width, height).stream, false);
}

// The library calls a function of the state alone, so size and kernel group are bound in these
// wrappers. Their names are also the keys in PrintRatios; after a renaming there, or here, the
// pair would no longer be printed.
void BM_PB720x576_Group1(benchmark::State& state) { PredictedDecode(state, 720, 576, 1); }
void BM_PB720x576_Uyvy(benchmark::State& state) { PredictedDecode(state, 720, 576, 2); }
void BM_PB720x576_PlanarFiltered(benchmark::State& state) { PredictedDecode(state, 720, 576, 6); }
void BM_PB720x576_Libavcodec(benchmark::State& state) { PredictedLibavcodec(state, 720, 576); }
void BM_PB1920x1080_Group1(benchmark::State& state) { PredictedDecode(state, 1920, 1080, 1); }
void BM_PB1920x1080_Uyvy(benchmark::State& state) { PredictedDecode(state, 1920, 1080, 2); }
void BM_PB1920x1080_PlanarFiltered(benchmark::State& state) { PredictedDecode(state, 1920, 1080, 6); }
void BM_PB1920x1080_Libavcodec(benchmark::State& state) { PredictedLibavcodec(state, 1920, 1080); }
void BM_PB1920x1080_Group1_Turns(benchmark::State& state) { PredictedTurns(state, 1920, 1080, 1); }
void BM_PB1920x1080_Uyvy_Turns(benchmark::State& state) { PredictedTurns(state, 1920, 1080, 2); }

BENCHMARK(BM_InverseDct_Sse41);
BENCHMARK(BM_InverseDct_Scalar);
BENCHMARK(BM_IntraSlices_Mpeg2SliceIMap_Sse41);
BENCHMARK(BM_IntraSlices_Mpeg2SliceIMap_Scalar);
BENCHMARK(BM_IntraSlices_Libavcodec);
BENCHMARK(BM_PB720x576_Group1);
BENCHMARK(BM_PB720x576_Uyvy);
BENCHMARK(BM_PB720x576_PlanarFiltered);
BENCHMARK(BM_PB720x576_Libavcodec);
BENCHMARK(BM_PB1920x1080_Group1);
BENCHMARK(BM_PB1920x1080_Uyvy);
BENCHMARK(BM_PB1920x1080_PlanarFiltered);
BENCHMARK(BM_PB1920x1080_Libavcodec);
// An iteration holds the work of both decoders, so the library's own clock would charge their sum;
// manual time lets the measuring code supply the time.
BENCHMARK(BM_PB1920x1080_Group1_Turns)->UseManualTime();
BENCHMARK(BM_PB1920x1080_Uyvy_Turns)->UseManualTime();

void PrintRatios(const CBenchRateReporter& reporter)
{
    const std::pair<const char*, const char*> pairs[] = {
        {"BM_InverseDct_Sse41", "BM_InverseDct_Scalar"},
        {"BM_IntraSlices_Mpeg2SliceIMap_Sse41", "BM_IntraSlices_Libavcodec"},
        {"BM_IntraSlices_Mpeg2SliceIMap_Scalar", "BM_IntraSlices_Libavcodec"},
        {"BM_PB720x576_Group1", "BM_PB720x576_Libavcodec"},
        {"BM_PB720x576_Uyvy", "BM_PB720x576_Libavcodec"},
        {"BM_PB720x576_PlanarFiltered", "BM_PB720x576_Libavcodec"},
        {"BM_PB1920x1080_Group1", "BM_PB1920x1080_Libavcodec"},
        {"BM_PB1920x1080_Uyvy", "BM_PB1920x1080_Libavcodec"},
        {"BM_PB1920x1080_PlanarFiltered", "BM_PB1920x1080_Libavcodec"}};
    for (const auto& [ours, peer] : pairs) {
        const double* a = reporter.Rate(ours);
        const double* b = reporter.Rate(peer);
        // A rate is absent when a filter left the benchmark out, for example. The pair is then
        // passed over, and the test of *b also keeps the division below from a zero divisor.
        if (a == nullptr || b == nullptr || *b <= 0)
            continue;
        std::printf("%-38s %12.4g/s   %-28s %12.4g/s   ratio %.2f\n", ours, *a, peer, *b, *a / *b);
    }
    // The value stored for these runs is already a ratio, so it is printed without a division.
    for (const char* turns : {"BM_PB1920x1080_Group1_Turns", "BM_PB1920x1080_Uyvy_Turns"})
        if (const double* ratio = reporter.Rate(turns))
            std::printf("%-38s in turns with libavcodec: rate ratio %.2f\n", turns, *ratio);
}

}  // namespace

int main(int argc, char** argv)
{
    // Keeps libavcodec's messages out of the benchmark table on the console.
    av_log_set_level(AV_LOG_QUIET);
    benchmark::Initialize(&argc, argv);
    CBenchRateReporter reporter({"items_per_second", "rate_ratio"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Has to follow the runs, because the reporter receives its rates while they are reported.
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
