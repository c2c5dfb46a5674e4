// Macroblocks per second of the single-pass kernels beside libavcodec's
// h264 decoder on the same 1080p x264 files in the same process (one thread,
// loop filter skipped; libavcodec times avcodec_send_packet and
// avcodec_receive_frame of the same access units).
//
// The matrix: CAVLC and CABAC x I, P, B streams at 5, 20 and 50 Mbit/s, made
// at start-up from testsrc2 (P: two references; B: two B frames between
// references, spatial direct). Our side times the kernel calls alone (manual
// time) while the host prepares pictures, lists and weights and runs its
// reference interpolation around them; libavcodec is opened before timing
// and flushed after each decode. Forms: SSE4.1 with byte shuffles
// (mFlags bit 14) set, on the P and B streams also with the back end's
// vector interpolation through the same table (rows "Lowpass"), and at
// 20 Mbit/s also with bit 14 clear and the scalar form.
//
// Also, on intra-only streams with the slices prepared once (each slice's
// context filled before its kernel call, which alone is timed): the CAVLC and
// CABAC I kernels (their transform and intra layers) scalar and SSE4.1 with
// bit 14 set and clear; and the CABAC engine's bins per second on
// encoder-made bins beside a plain loop of the standard's bit-at-a-time
// decoder. Prints each ratio.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "BenchRateReporter.h"
#include "BenchTurns.h"
#include "H264BenchSlices.h"
#include "H264BenchStreams.h"
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/h264common/H2CabacEngine.h"
#include "portable-core/decoderkernels/h264common/H2CabacSingleForm.h"
#include "portable-core/decoderkernels/h264single/H2SingleKernels.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacEncoder.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostIntraShuffleTable.h"
#include "tests/support/decoderkernels/h264host/CH2HostNeighbourArrays.h"
#include "tests/support/decoderkernels/h264host/CH2HostPicture.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"
#include "tests/support/decoderkernels/h264single/CH2SingleDecoder.h"
#include "tests/support/decoderkernels/h264single/H2LowpassFunctionTables.h"

namespace {

constexpr int kFrames = 8;

// The streams: testsrc2 through x264, made once in a temporary folder.
const std::vector<uint8_t>& IntraStream(bool cabac)
{
    static const std::vector<uint8_t> streams[2] = {MakeX264IntraStream("h264-single-bench", kFrames, false),
                                                    MakeX264IntraStream("h264-single-bench", kFrames, true)};
    return streams[cabac ? 1 : 0];
}

// Everything a caller prepares before the kernel calls.
using Prepared = H264BenchSlices;

Prepared& Shared(bool cabac)
{
    static Prepared prepared[2] = {Prepared(IntraStream(false), H2KernelKind::CavlcI, kFrames),
                                   Prepared(IntraStream(true), H2KernelKind::CabacI, kFrames)};
    return prepared[cabac ? 1 : 0];
}

// One decode of the prepared slices; the seconds of the kernel calls.
double DecodePrepared(benchmark::State& state, Prepared& p, int32_t (*kernel)(H2SliceContext*), bool shuffles)
{
    H2BitReader reader{};
    H2SliceContext context{};
    double seconds = 0;
    for (size_t i = 0; i < p.slices.size(); ++i) {
        CH2HostSliceSetup::FillContext(p.slices[i], *p.tables, *p.sliceTables[i], *p.shuffles, *p.picture, *p.arrays,
                                       reader, context);
        if (shuffles)
            context.mFlags |= kH2FlagByteShuffles;
        else
            context.mFlags &= ~kH2FlagByteShuffles;
        const auto start = std::chrono::steady_clock::now();
        if (kernel(&context) < 0)
            state.SkipWithError("a kernel failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return seconds;
}

void Ours(benchmark::State& state, bool cabac, int32_t (*kernel)(H2SliceContext*), bool shuffles)
{
    Prepared& p = Shared(cabac);
    for (auto _ : state)
        state.SetIterationTime(DecodePrepared(state, p, kernel, shuffles));
    state.counters["mb_per_second"] =
        benchmark::Counter(double(p.macroblocks), benchmark::Counter::kIsIterationInvariantRate);
}

void Libavcodec(benchmark::State& state, bool cabac)
{
    DecodeH264BenchStreamWithLibavcodec(state, IntraStream(cabac));
    state.counters["mb_per_second"] =
        benchmark::Counter(double(Shared(cabac).macroblocks), benchmark::Counter::kIsIterationInvariantRate);
}

// The SSE4.1 kernel with byte shuffles and libavcodec in turns (bench/BenchTurns.h).
void OursInTurns(benchmark::State& state, bool cabac, int32_t (*kernel)(H2SliceContext*))
{
    Prepared& p = Shared(cabac);
    CH264BenchLibavcodec peer(IntraStream(cabac));
    if (!peer.Decode()) {
        state.SkipWithError("avcodec_open2");
        return;
    }
    CBenchTurns turns(state, double(p.macroblocks));
    for (auto _ : state)
        turns.TurnTimedBy([&] { return DecodePrepared(state, p, kernel, true); },
                          [&] {
                              bool opened;
                              return peer.TimedDecode(opened);
                          });
}

void BM_Scalar(benchmark::State& state) { Ours(state, false, H2SingleScalar::H2Single_CavlcI, false); }
void BM_Sse41_Shuffles(benchmark::State& state) { Ours(state, false, H2SingleSse41::H2Single_CavlcI, true); }
void BM_Sse41_ByteSelection(benchmark::State& state) { Ours(state, false, H2SingleSse41::H2Single_CavlcI, false); }
void BM_Libavcodec(benchmark::State& state) { Libavcodec(state, false); }
void BM_Cabac_Scalar(benchmark::State& state) { Ours(state, true, H2SingleScalar::H2Single_CabacI, false); }
void BM_Cabac_Sse41_Shuffles(benchmark::State& state) { Ours(state, true, H2SingleSse41::H2Single_CabacI, true); }
void BM_Cabac_Sse41_ByteSelection(benchmark::State& state)
{
    Ours(state, true, H2SingleSse41::H2Single_CabacI, false);
}
void BM_Cabac_Libavcodec(benchmark::State& state) { Libavcodec(state, true); }
void BM_Sse41_Shuffles_Turns(benchmark::State& state) { OursInTurns(state, false, H2SingleSse41::H2Single_CavlcI); }
void BM_Cabac_Sse41_Shuffles_Turns(benchmark::State& state)
{
    OursInTurns(state, true, H2SingleSse41::H2Single_CabacI);
}

BENCHMARK(BM_Scalar)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Sse41_Shuffles)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Sse41_ByteSelection)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Libavcodec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cabac_Scalar)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Cabac_Sse41_Shuffles)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Cabac_Sse41_ByteSelection)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Cabac_Libavcodec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sse41_Shuffles_Turns)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Cabac_Sse41_Shuffles_Turns)->Unit(benchmark::kMillisecond)->UseManualTime();

// Encoder-made bins: decisions over 24 contexts with skewed probabilities,
// runs of bypass bins, a terminate bin now and then.
struct Bins {
    static constexpr int kCount = 1 << 20;
    std::array<H2CabacStateRow, kH2CabacStateCount> rows{};
    std::array<uint8_t, kH2CabacContextCount> initial{};
    std::vector<uint8_t> ops;  // 0 decision, 1 bypass, 2 terminate; the context in ctx
    std::vector<uint16_t> ctx;
    std::vector<uint8_t> bytes;
    Bins()
    {
        CH2HostCabacTables::FillStateRows(rows);
        CH2HostCabacTables::InitContexts(true, 0, 26, initial);
        std::array<uint8_t, kH2CabacContextCount> contexts = initial;
        CH2HostCabacEncoder e(rows, contexts);
        std::mt19937 random(9);
        for (int i = 0; i < kCount; ++i) {
            const uint32_t r = random();
            if (r % 64 == 0) {
                ops.push_back(2);
                ctx.push_back(0);
                e.EncodeTerminate(0);
            } else if (r % 8 == 0) {
                ops.push_back(1);
                ctx.push_back(0);
                e.EncodeBypass(random() & 1);
            } else {
                const int c = 60 + int(r >> 8) % 24;
                ops.push_back(0);
                ctx.push_back(uint16_t(c));
                e.EncodeDecision(c, (random() % 100) < uint32_t(c % 3 == 0 ? 50 : 90));
            }
        }
        e.EncodeTerminate(1);
        bytes = e.Bytes();
        bytes.resize(bytes.size() + 8, 0);
    }
};

const Bins& SharedBins()
{
    static const Bins bins;
    return bins;
}

void BM_CabacEngine(benchmark::State& state)
{
    const Bins& b = SharedBins();
    std::array<uint8_t, kH2CabacContextCount> contexts;
    uint32_t sum = 0;
    for (auto _ : state) {
        contexts = b.initial;
        H2CabacEngine<H2CabacSingleForm> engine(b.rows.data(), contexts.data());
        if (!engine.Start(b.bytes.data(), 0, int32_t(b.bytes.size() * 8)))
            state.SkipWithError("start");
        for (int i = 0; i < Bins::kCount; ++i)
            sum += b.ops[size_t(i)] == 0   ? engine.H2CabacDecodeDecision(b.ctx[size_t(i)])
                   : b.ops[size_t(i)] == 1 ? engine.H2CabacDecodeBypass()
                                           : engine.H2CabacDecodeTerminate();
    }
    benchmark::DoNotOptimize(sum);
    state.counters["bins_per_second"] = benchmark::Counter(double(Bins::kCount), benchmark::Counter::kIsIterationInvariantRate);
}

// The peer: the standard's decoder as a plain loop, one bit per
// renormalisation step.
void BM_CabacBitLoop(benchmark::State& state)
{
    const Bins& b = SharedBins();
    std::array<uint8_t, kH2CabacContextCount> contexts;
    uint32_t sum = 0;
    for (auto _ : state) {
        contexts = b.initial;
        size_t bit = 0;
        auto read = [&]() { const uint32_t v = (b.bytes[bit >> 3] >> (7 - (bit & 7))) & 1; ++bit; return v; };
        uint32_t range = 510, offset = 0;
        for (int i = 0; i < 9; ++i)
            offset = (offset << 1) | read();
        for (int i = 0; i < Bins::kCount; ++i) {
            uint32_t bin;
            if (b.ops[size_t(i)] == 0) {
                uint8_t& s = contexts[b.ctx[size_t(i)]];
                const H2CabacStateRow& row = b.rows[s >> 1];
                const uint32_t lps = row.mRangeLps[(range >> 6) & 3];
                range -= lps;
                if (offset >= range) {
                    bin = (s & 1) ^ 1u;
                    offset -= range;
                    range = lps;
                    s = uint8_t(row.mNextStateLps | ((s >> 1) == 0 ? bin : (s & 1)));
                } else {
                    bin = s & 1;
                    s = uint8_t(row.mNextStateMps | (s & 1));
                }
                while (range < 256) {
                    range <<= 1;
                    offset = (offset << 1) | read();
                }
            } else if (b.ops[size_t(i)] == 1) {
                offset = (offset << 1) | read();
                bin = offset >= range;
                if (bin)
                    offset -= range;
            } else {
                range -= 2;
                bin = offset >= range;
                if (!bin)
                    while (range < 256) {
                        range <<= 1;
                        offset = (offset << 1) | read();
                    }
            }
            sum += bin;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["bins_per_second"] = benchmark::Counter(double(Bins::kCount), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_CabacEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CabacBitLoop)->Unit(benchmark::kMillisecond);

// The matrix of streams.
constexpr int kMatrixFrames = 6;
constexpr double kMatrixMacroblocks = double(kMatrixFrames) * 120 * 68;

struct MatrixRow {
    bool cabac;
    char type;  // 'I', 'P', 'B'
    int mbps;
    std::string Name() const
    {
        return std::string("Matrix_") + (cabac ? "Cabac" : "Cavlc") + "_" + type + "_" + std::to_string(mbps) + "M";
    }
};

std::vector<MatrixRow> MatrixRows()
{
    std::vector<MatrixRow> rows;
    for (const bool cabac : {false, true})
        for (const char type : {'I', 'P', 'B'})
            for (const int mbps : {5, 20, 50})
                rows.push_back({cabac, type, mbps});
    return rows;
}

struct MatrixStream {
    std::vector<uint8_t> bytes;
    CH2HostStream parsed;
};

const MatrixStream& Stream(const MatrixRow& row)
{
    static std::map<std::string, MatrixStream> streams;
    const std::string name = row.Name();
    auto found = streams.find(name);
    if (found == streams.end()) {
        const char* options = row.type == 'I'   ? "--keyint 1"
                              : row.type == 'P' ? "--bframes 0 --ref 2"
                                                : "--bframes 2 --b-pyramid none --direct spatial";
        MatrixStream stream;
        stream.bytes = MakeX264Stream("h264-single-bench", kMatrixFrames, row.cabac, options, 1000 * row.mbps);
        stream.parsed = CH2HostStream::Parse(stream.bytes);
        found = streams.emplace(name, std::move(stream)).first;
    }
    return found->second;
}

// Our kernels on a matrix stream; shuffles sets or clears mFlags bit 14;
// lowpass: the back end's vector interpolation kernels through the same
// table instead of the host's reference functions; paired: libavcodec
// decodes the same file before or after ours (in turns) in every
// iteration, timed apart, and
// counter "ratio" is our rate over its rate (both under the same load).
void MatrixOurs(benchmark::State& state, MatrixRow row, const H2SingleKernel* kernels, bool shuffles,
                bool lowpass, bool paired)
{
    const MatrixStream& stream = Stream(row);
    CH2SingleDecoder::Options options;
    options.byteShuffles = shuffles;
    if (lowpass)
        options.interpolation = H2InstallLowpassInterpolation;
    double seconds = 0;
    options.kernel = [&](H2KernelKind kind, H2SliceContext* context) {
        const auto start = std::chrono::steady_clock::now();
        const int32_t status = kernels[int(kind)](context);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return status;
    };
    CH2SingleDecoder decoder(options);
    std::unique_ptr<CH264BenchLibavcodec> peer;
    if (paired)
        peer = std::make_unique<CH264BenchLibavcodec>(stream.bytes);
    double oursTotal = 0, peerTotal = 0;
    RunH264BenchIterations(
        state, peer.get(),
        [&](std::string& error) {
            seconds = 0;
            return decoder.Decode(stream.parsed, error) ? seconds : -1.0;
        },
        oursTotal, peerTotal);
    state.counters["mb_per_second"] =
        benchmark::Counter(kMatrixMacroblocks, benchmark::Counter::kIsIterationInvariantRate);
    if (peer && peerTotal > 0 && oursTotal > 0)
        state.counters["ratio"] = peerTotal / oursTotal;
}

void MatrixLibavcodec(benchmark::State& state, MatrixRow row)
{
    DecodeH264BenchStreamWithLibavcodec(state, Stream(row).bytes);
    state.counters["mb_per_second"] =
        benchmark::Counter(kMatrixMacroblocks, benchmark::Counter::kIsIterationInvariantRate);
}

void RegisterMatrix()
{
    for (const MatrixRow& row : MatrixRows()) {
        const std::string name = row.Name();
        benchmark::RegisterBenchmark((name + "_Sse41").c_str(), MatrixOurs, row, H2SingleSse41::kKernels, true,
                                     false, false)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        if (row.type != 'I')
            benchmark::RegisterBenchmark((name + "_Sse41_Lowpass").c_str(), MatrixOurs, row, H2SingleSse41::kKernels,
                                         true, true, false)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        if (row.mbps == 20) {
            benchmark::RegisterBenchmark((name + "_Sse41_ByteSelection").c_str(), MatrixOurs, row,
                                         H2SingleSse41::kKernels, false, false, false)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
            benchmark::RegisterBenchmark((name + "_Scalar").c_str(), MatrixOurs, row, H2SingleScalar::kKernels,
                                         false, false, false)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        }
        benchmark::RegisterBenchmark((name + "_Libavcodec").c_str(), MatrixLibavcodec, row)
            ->Unit(benchmark::kMillisecond);
        // The fastest form and libavcodec taking turns.
        benchmark::RegisterBenchmark((name + (row.type == 'I' ? "_Sse41_Paired" : "_Sse41_Lowpass_Paired")).c_str(),
                                     MatrixOurs, row, H2SingleSse41::kKernels, true, row.type != 'I', true)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
}

// Each of ours beside its peer.
void Print(const CBenchRateReporter& reporter, const char* peerName, std::initializer_list<const char*> ours,
           const char* unit, const char* peerLabel)
{
    const double* peer = reporter.Rate(peerName);
    if (peer == nullptr || *peer <= 0)
        return;
    for (const char* name : ours) {
        const double* a = reporter.Rate(name);
        if (a == nullptr)
            continue;
        std::printf("%-30s %8.0f %s   %s %8.0f %s   ratio %.2f\n", name, *a / 1e3, unit, peerLabel, *peer / 1e3, unit,
                    *a / *peer);
    }
}

void PrintRatios(const CBenchRateReporter& reporter)
{
    Print(reporter, "BM_Libavcodec", {"BM_Scalar", "BM_Sse41_Shuffles", "BM_Sse41_ByteSelection"}, "kMB/s",
          "libavcodec");
    Print(reporter, "BM_Cabac_Libavcodec",
          {"BM_Cabac_Scalar", "BM_Cabac_Sse41_Shuffles", "BM_Cabac_Sse41_ByteSelection"}, "kMB/s", "libavcodec");
    Print(reporter, "BM_CabacBitLoop", {"BM_CabacEngine"}, "kbins/s", "plain loop");
    for (const char* turns : {"BM_Sse41_Shuffles_Turns", "BM_Cabac_Sse41_Shuffles_Turns"})
        if (const double* ratio = reporter.Rate(turns))
            std::printf("%-30s ratio %.2f (in turns with libavcodec, median of the turn ratios)\n", turns, *ratio);
    // The matrix: the SSE4.1 form within 1.5x of libavcodec's time is a
    // ratio of at least 0.67.
    for (const MatrixRow& row : MatrixRows()) {
        const std::string name = row.Name();
        const std::string ours[] = {name + "_Sse41", name + "_Sse41_Lowpass", name + "_Sse41_ByteSelection",
                                    name + "_Scalar"};
        Print(reporter, (name + "_Libavcodec").c_str(),
              {ours[0].c_str(), ours[1].c_str(), ours[2].c_str(), ours[3].c_str()}, "kMB/s", "libavcodec");
        const std::string paired = name + (row.type == 'I' ? "_Sse41_Paired" : "_Sse41_Lowpass_Paired");
        if (const double* ratio = reporter.Rate(paired.c_str()))
            std::printf("%-30s ratio %.2f (taking turns with libavcodec in each iteration)\n", paired.c_str(), *ratio);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_QUIET);
    NoxDetectCpuFeatures();
    RegisterMatrix();
    benchmark::Initialize(&argc, argv);
    CBenchRateReporter reporter({"mb_per_second", "bins_per_second", "ratio", "rate_ratio"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
