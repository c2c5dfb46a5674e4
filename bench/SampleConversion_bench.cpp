// 16-bit to float and float to 16-bit, the conversions on the road from a
// capture device to the network output, over 1M samples and over one second
// of 48 kHz stereo. Peers: the plain loop a user would write (at -O2, and at
// -O3 where the compiler vectorises it, for the baseline and for AVX2) and
// libsamplerate's converters.
#include <benchmark/benchmark.h>
#include <samplerate.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "BenchPeers.h"
#include "portable-core/base/NoxCpuFeatures.h"
#include "SamplePeers.h"
#include "portable-core/sound/CSampleFunnel.h"
#include "portable-core/sound/CSampleType.h"
// The kernel levels on their own, where the tree has them (bench/ratio-table.sh
// also builds these benchmarks against older code).
#if __has_include("portable-core/sound/SampleKernels.h")
#include "portable-core/sound/SampleKernels.h"
#define PONTARO_HAVE_SAMPLE_KERNELS 1
#endif

namespace {

std::vector<int16_t> ShortInput(int count)
{
    std::vector<int16_t> in(static_cast<size_t>(count));
    uint32_t seed = 12345;
    for (int16_t& s : in) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<int16_t>(seed >> 16);
    }
    return in;
}

// Mostly within full scale, some beyond it, a few special values.
std::vector<float> FloatInput(int count)
{
    std::vector<float> in(static_cast<size_t>(count));
    uint32_t seed = 54321;
    for (float& x : in) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(static_cast<int32_t>(seed) / 2147483648.0 * 1.1);
    }
    if (count > 4) {
        in[1] = -1.0f;
        in[2] = 1.0f;
        in[3] = std::numeric_limits<float>::quiet_NaN();
    }
    return in;
}

// Our converter against the plain loop: the bits must be the same.
template <typename Out, typename In>
bool SameAsFunnel(int from, int to, const std::vector<In>& in, void (*peer)(Out*, const In*, int))
{
    const int count = static_cast<int>(in.size());
    std::vector<Out> ours(in.size()), theirs(in.size());
    CSampleFunnel::Create(from, to, 2, nullptr)->Convert(ours.data(), in.data(), count);
    peer(theirs.data(), in.data(), count);
    return std::memcmp(ours.data(), theirs.data(), ours.size() * sizeof(Out)) == 0;
}

// The floats a float-to-16-bit peer must answer like the quantizer before it
// is timed beside it: the special values, the floats on both sides of every
// k / 32767 (where a single-precision product rounds across an integer), and
// random bit patterns, then the timed input.
std::vector<float> QuantizerCheckInput()
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float largest = std::numeric_limits<float>::max();
    const float tiniest = std::numeric_limits<float>::denorm_min();
    std::vector<float> in = {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -1.5f, 2.0f, -2.0f, inf, -inf, nan,
                             -nan, largest, -largest, tiniest, -tiniest, std::nextafter(1.0f, 2.0f),
                             std::nextafter(1.0f, 0.0f), std::nextafter(-1.0f, -2.0f), std::nextafter(-1.0f, 0.0f)};
    for (int k = 0; k <= 32767; ++k) {
        const float x = static_cast<float>(k / 32767.0);
        for (float y : {std::nextafter(x, -2.0f), x, std::nextafter(x, 2.0f)}) {
            in.push_back(y);
            in.push_back(-y);
        }
    }
    uint32_t seed = 777;
    for (int i = 0; i < (1 << 18); ++i) {
        seed = seed * 1664525u + 1013904223u;
        float x;
        std::memcpy(&x, &seed, sizeof x);
        in.push_back(x);
    }
    const std::vector<float> timed = FloatInput(1 << 18);
    in.insert(in.end(), timed.begin(), timed.end());
    if (in.size() % 2)
        in.push_back(0.25f);
    return in;
}

using FloatToShortLoop = void (*)(int16_t*, const float*, int);

// The plain branchless loop built for the level our kernels run at here.
FloatToShortLoop BranchlessPeerAtOurLevel()
{
    return (NoxGetCpuFeatureFlags() & NoxCpuAVX2) ? &VectorisedLoopsAVX2::FloatToShortSelects
                                                   : &VectorisedLoops::FloatToShortSelects;
}

template <typename Out, typename In, typename Run>
void Measure(benchmark::State& state, const std::vector<In>& in, Run run)
{
    std::vector<Out> out(in.size());
    for (auto _ : state) {
        run(out.data(), in.data(), static_cast<int>(in.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void BM_ShortToFloat(benchmark::State& state)
{
    const std::vector<int16_t> in = ShortInput(static_cast<int>(state.range(0)));
    std::unique_ptr<CSampleFunnel> funnel = CSampleFunnel::Create(2, 6, 2, nullptr);
    if (!SameAsFunnel<float>(2, 6, in, &PlainLoops::ShortToFloat))
        state.SkipWithError("differs from the plain loop");
    Measure<float>(state, in, [&](float* out, const int16_t* s, int n) { funnel->Convert(out, s, n); });
}

void BM_ShortToFloatPlainLoop(benchmark::State& state)
{
    Measure<float>(state, ShortInput(static_cast<int>(state.range(0))), &PlainLoops::ShortToFloat);
}

void BM_ShortToFloatVectorisedLoop(benchmark::State& state)
{
    Measure<float>(state, ShortInput(static_cast<int>(state.range(0))), &VectorisedLoops::ShortToFloat);
}

void BM_ShortToFloatLibsamplerate(benchmark::State& state)
{
    Measure<float>(state, ShortInput(static_cast<int>(state.range(0))),
                   [](float* out, const int16_t* s, int n) { src_short_to_float_array(s, out, n); });
}

void BM_FloatToShort(benchmark::State& state)
{
    const std::vector<float> in = FloatInput(static_cast<int>(state.range(0)));
    std::unique_ptr<CSampleFunnel> funnel = CSampleFunnel::Create(6, 2, 2, nullptr);
    const std::vector<float> check = QuantizerCheckInput();
    if (!SameAsFunnel<int16_t>(6, 2, check, &PlainLoops::FloatToShortSelects) ||
        !SameAsFunnel<int16_t>(6, 2, check, &VectorisedLoops::FloatToShortSelects) ||
        !SameAsFunnel<int16_t>(6, 2, check, BranchlessPeerAtOurLevel()))
        state.SkipWithError("differs from the plain loop");
    Measure<int16_t>(state, in, [&](int16_t* out, const float* x, int n) { funnel->Convert(out, x, n); });
}

void BM_FloatToShortPlainLoop(benchmark::State& state)
{
    Measure<int16_t>(state, FloatInput(static_cast<int>(state.range(0))), &PlainLoops::FloatToShortSelects);
}

void BM_FloatToShortVectorisedLoop(benchmark::State& state)
{
    Measure<int16_t>(state, FloatInput(static_cast<int>(state.range(0))), &VectorisedLoops::FloatToShortSelects);
}

// Ours and the plain branchless loop at the same instruction level, in turns
// within each iteration, so that both see the same moment of a busy machine.
void BM_FloatToShortTurns(benchmark::State& state)
{
    const std::vector<float> in = FloatInput(static_cast<int>(state.range(0)));
    std::unique_ptr<CSampleFunnel> funnel = CSampleFunnel::Create(6, 2, 2, nullptr);
    const FloatToShortLoop peer = BranchlessPeerAtOurLevel();
    if (!SameAsFunnel<int16_t>(6, 2, QuantizerCheckInput(), peer)) {
        state.SkipWithError("differs from the plain loop");
        return;
    }
    const int count = static_cast<int>(in.size());
    std::vector<int16_t> ours(in.size()), theirs(in.size());
    PontaroBenchTurns turns(state, count);
    for (auto _ : state) {
        turns.Turn(
            [&] {
                funnel->Convert(ours.data(), in.data(), count);
                benchmark::DoNotOptimize(ours.data());
                benchmark::ClobberMemory();
            },
            [&] {
                peer(theirs.data(), in.data(), count);
                benchmark::DoNotOptimize(theirs.data());
                benchmark::ClobberMemory();
            });
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}

// Rounds to nearest and scales by 32768, so its bits differ; the same work.
void BM_FloatToShortLibsamplerate(benchmark::State& state)
{
    Measure<int16_t>(state, FloatInput(static_cast<int>(state.range(0))),
                     [](int16_t* out, const float* x, int n) { src_float_to_short_array(x, out, n); });
}

#ifdef PONTARO_HAVE_SAMPLE_KERNELS
// One kernel of one instruction-set level, by pair (the quantizer for 6 to 2):
// whether the AVX2 build pays over the baseline, pair class by pair class.
void KernelLevel(benchmark::State& state, const SampleKernelTable& table)
{
    const int from = static_cast<int>(state.range(0));
    const int to = static_cast<int>(state.range(1));
    const int count = 1 << 20;
    std::vector<unsigned char> in(static_cast<size_t>(count) * CSampleType(from).GetBytesPerSample());
    uint32_t seed = 99;
    for (unsigned char& b : in) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(seed >> 24);
    }
    if (from == 6) {
        const std::vector<float> floats = FloatInput(count);
        std::memcpy(in.data(), floats.data(), in.size());
    }
    std::vector<unsigned char> out(static_cast<size_t>(count) * CSampleType(to).GetBytesPerSample());
    const SampleKernel kernel = from == 6 && to == 2 ? table.quantizeFloat[0] : table.convert[from - 1][to - 1];
    for (auto _ : state) {
        kernel(out.data(), in.data(), count);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_KernelSSE2(benchmark::State& state)
{
    KernelLevel(state, SampleKernelsSSE2());
}

void BM_KernelAVX2(benchmark::State& state)
{
    if (!(NoxGetCpuFeatureFlags() & NoxCpuAVX2)) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    KernelLevel(state, SampleKernelsAVX2());
}

// Pairs: 16-bit to float, the quantizer, int to float, packed 24-bit to
// float, float to int, double to 16-bit swapped, 8-bit to unsigned 16-bit.
#define PONTARO_KERNEL_PAIRS ->Args({2, 6})->Args({6, 2})->Args({5, 6})->Args({3, 6})->Args({6, 5})->Args({7, 14})->Args({1, 9})
BENCHMARK(BM_KernelSSE2) PONTARO_KERNEL_PAIRS;
BENCHMARK(BM_KernelAVX2) PONTARO_KERNEL_PAIRS;
#undef PONTARO_KERNEL_PAIRS

PONTARO_BENCH_PEER("int16 to float, 1M samples: SSE2 kernel vs a plain vectorised loop (same SSE2)",
                   "BM_KernelSSE2/2/6", "BM_ShortToFloatVectorisedLoop/1048576");
PONTARO_BENCH_PEER("float to int16, 1M samples: SSE2 kernel vs a plain vectorised loop (same SSE2)",
                   "BM_KernelSSE2/6/2", "BM_FloatToShortVectorisedLoop/1048576");
PONTARO_BENCH_PEER("AVX2 vs SSE2 kernel: int16 to float", "BM_KernelAVX2/2/6", "BM_KernelSSE2/2/6");
PONTARO_BENCH_PEER("AVX2 vs SSE2 kernel: float to int16 (quantizer)", "BM_KernelAVX2/6/2", "BM_KernelSSE2/6/2");
PONTARO_BENCH_PEER("AVX2 vs SSE2 kernel: int32 to float", "BM_KernelAVX2/5/6", "BM_KernelSSE2/5/6");
PONTARO_BENCH_PEER("AVX2 vs SSE2 kernel: packed 24-bit to float", "BM_KernelAVX2/3/6", "BM_KernelSSE2/3/6");
PONTARO_BENCH_PEER("AVX2 vs SSE2 kernel: float to int32", "BM_KernelAVX2/6/5", "BM_KernelSSE2/6/5");
PONTARO_BENCH_PEER("AVX2 vs SSE2 kernel: double to swapped int16", "BM_KernelAVX2/7/14", "BM_KernelSSE2/7/14");
PONTARO_BENCH_PEER("AVX2 vs SSE2 kernel: int8 to unsigned int16", "BM_KernelAVX2/1/9", "BM_KernelSSE2/1/9");

#endif

constexpr int kMillion = 1 << 20;
constexpr int kSecondStereo = 48000 * 2;

BENCHMARK(BM_ShortToFloat)->Arg(kMillion)->Arg(kSecondStereo);
BENCHMARK(BM_ShortToFloatPlainLoop)->Arg(kMillion)->Arg(kSecondStereo);
BENCHMARK(BM_ShortToFloatVectorisedLoop)->Arg(kMillion)->Arg(kSecondStereo);
BENCHMARK(BM_ShortToFloatLibsamplerate)->Arg(kMillion);
BENCHMARK(BM_FloatToShort)->Arg(kMillion)->Arg(kSecondStereo);
BENCHMARK(BM_FloatToShortPlainLoop)->Arg(kMillion)->Arg(kSecondStereo);
BENCHMARK(BM_FloatToShortVectorisedLoop)->Arg(kMillion)->Arg(kSecondStereo);
BENCHMARK(BM_FloatToShortLibsamplerate)->Arg(kMillion);
BENCHMARK(BM_FloatToShortTurns)->Arg(kMillion)->Arg(kSecondStereo)->UseManualTime();

PONTARO_BENCH_PEER("int16 to float, 1M samples, vs a plain -O2 loop (identical bits)", "BM_ShortToFloat/1048576",
                   "BM_ShortToFloatPlainLoop/1048576");
PONTARO_BENCH_PEER("int16 to float, 1M samples, vs a plain vectorised loop (identical bits)",
                   "BM_ShortToFloat/1048576", "BM_ShortToFloatVectorisedLoop/1048576");
PONTARO_BENCH_PEER("int16 to float, 1M samples, vs libsamplerate src_short_to_float_array",
                   "BM_ShortToFloat/1048576", "BM_ShortToFloatLibsamplerate/1048576");
PONTARO_BENCH_PEER("float to int16, 1M samples, vs libsamplerate src_float_to_short_array",
                   "BM_FloatToShort/1048576", "BM_FloatToShortLibsamplerate/1048576");
PONTARO_BENCH_PEER("float to int16, 1M samples, vs a plain -O2 loop (identical bits)", "BM_FloatToShort/1048576",
                   "BM_FloatToShortPlainLoop/1048576");
PONTARO_BENCH_PEER("float to int16, 1M samples, vs a plain vectorised loop (identical bits)",
                   "BM_FloatToShort/1048576", "BM_FloatToShortVectorisedLoop/1048576");
PONTARO_BENCH_PEER("float to int16, 1M samples, in turns vs a plain branchless loop at our level (identical bits)",
                   "BM_FloatToShortTurns/1048576/manual_time", "BM_FloatToShortTurns/1048576/manual_time:peer");
PONTARO_BENCH_PEER("float to int16, 1 s of 48 kHz stereo, in turns vs a plain branchless loop at our level",
                   "BM_FloatToShortTurns/96000/manual_time", "BM_FloatToShortTurns/96000/manual_time:peer");

} // namespace
