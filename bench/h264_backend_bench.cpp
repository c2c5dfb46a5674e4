// The H.264 back end's interpolation kernels (Mpixel/s per luma position and
// chroma kernel, 8-wide blocks of 16 luma or 8 chroma rows over a 1080p
// plane) and 8x8 inverse transforms per second, each vector form beside its
// scalar reference; and in the same run libavcodec's h264 decoder (one
// thread, loop filter skipped) on a 1080p x264 P/B stream made at start-up,
// in Mpixel/s of decoded pictures. Prints vector / scalar and kernel /
// libavcodec ratios.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "BenchRateReporter.h"
#include "H264BenchStreams.h"
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/decoderkernels/h264back/H2_LOWPASSPRED.h"

namespace {

constexpr int kFrames = 8;
constexpr int kLumaWidth = 1920;
constexpr int kLumaHeight = 1088;
constexpr int kMargin = 32;

const std::vector<uint8_t>& Stream()
{
    static const std::vector<uint8_t> stream =
        MakeX264Stream("h264-backend-bench", kFrames, false, "--bframes 2 --ref 2");
    return stream;
}

// One 16-byte aligned block of transform coefficients.
struct alignas(16) CoefficientBlock {
    int16_t values[64];
};

// A random plane with margins and one record per block of the grid.
struct Plane {
    int stride;
    std::vector<uint8_t> samples;
    Plane(int width, int height, std::mt19937& random)
        : stride(width + 2 * kMargin), samples(size_t(stride) * size_t(height + 2 * kMargin))
    {
        for (uint8_t& s : samples)
            s = uint8_t(random());
    }
    const uint8_t* At(int x, int y) const { return samples.data() + size_t(y + kMargin) * size_t(stride) + size_t(x + kMargin); }
};

struct Blocks {
    Plane luma, cb, cr;
    std::vector<H2BackMotionRecord> lumaRecords;
    std::vector<H2BackMotionRecord> chromaRecords;
    std::vector<CoefficientBlock> coefficients;
    Blocks()
        : Blocks(std::mt19937(63))
    {
    }
    explicit Blocks(std::mt19937 random)
        : luma(kLumaWidth, kLumaHeight, random), cb(kLumaWidth / 2, kLumaHeight / 2, random),
          cr(kLumaWidth / 2, kLumaHeight / 2, random)
    {
        for (int y = 0; y < kLumaHeight; y += 16)
            for (int x = 0; x < kLumaWidth; x += 8)
                lumaRecords.push_back({luma.At(x - 2, y), nullptr, nullptr, (2u << 8) | (34u << 16), 0});
        for (int y = 0; y < kLumaHeight / 2; y += 8)
            for (int x = 0; x < kLumaWidth / 2; x += 8)
                chromaRecords.push_back({nullptr, cb.At(x, y), cr.At(x, y), 0, 3u | (5u << 3) | (2u << 8) | (16u << 16)});
        coefficients.resize(4096);
        for (CoefficientBlock& block : coefficients)
            for (int16_t& c : block.values)
                c = int16_t(int(random() % 129) - 64);
    }
};

Blocks& Shared()
{
    static Blocks blocks;
    return blocks;
}

uint32_t FormFlags(bool vector)
{
    const uint32_t detected = NoxGetCpuFeatureFlags();
    return vector ? detected : detected & ~uint32_t(NoxCpuSSSE3 | NoxCpuSSE41);
}

constexpr H2BackPredFn kLuma[16] = {
    VU_H2Lowpass_Luma_X0Y0, VU_H2Lowpass_Luma_X1Y0, VU_H2Lowpass_Luma_X2Y0, VU_H2Lowpass_Luma_X3Y0,
    VU_H2Lowpass_Luma_X0Y1, VU_H2Lowpass_Luma_X1Y1, VU_H2Lowpass_Luma_X2Y1, VU_H2Lowpass_Luma_X3Y1,
    VU_H2Lowpass_Luma_X0Y2, VU_H2Lowpass_Luma_X1Y2, VU_H2Lowpass_Luma_X2Y2, VU_H2Lowpass_Luma_X3Y2,
    VU_H2Lowpass_Luma_X0Y3, VU_H2Lowpass_Luma_X1Y3, VU_H2Lowpass_Luma_X2Y3, VU_H2Lowpass_Luma_X3Y3,
};
constexpr H2BackPredFn kChroma[4] = {VU_H2Lowpass_Chroma_Copy, VU_H2Lowpass_Chroma_H, VU_H2Lowpass_Chroma_V,
                                     VU_H2Lowpass_Chroma_HV};

void Luma(benchmark::State& state, int index, bool vector)
{
    Blocks& blocks = Shared();
    CNoxCpuFeatureOverride form(FormFlags(vector));
    alignas(16) uint8_t out[8 * 16];
    const int32_t stride = blocks.luma.stride;
    for (auto _ : state) {
        for (const H2BackMotionRecord& record : blocks.lumaRecords) {
            H2BackMotionRecord r = record;
            if ((index & 3) == 0)
                r.mLumaSrc += 2;  // integer columns start at G
            kLuma[index](out, &r, stride, uint32_t(index));
            benchmark::DoNotOptimize(out);
        }
    }
    state.counters["pixels_per_second"] = benchmark::Counter(double(blocks.lumaRecords.size()) * 8 * 16,
                                                             benchmark::Counter::kIsIterationInvariantRate);
}

void Chroma(benchmark::State& state, int index, bool vector)
{
    Blocks& blocks = Shared();
    CNoxCpuFeatureOverride form(FormFlags(vector));
    alignas(16) uint8_t out[512];
    const int32_t stride = blocks.cb.stride;
    for (auto _ : state) {
        for (const H2BackMotionRecord& record : blocks.chromaRecords) {
            kChroma[index](out, &record, stride, uint32_t(index));
            benchmark::DoNotOptimize(out);
        }
    }
    state.counters["pixels_per_second"] = benchmark::Counter(double(blocks.chromaRecords.size()) * 2 * 8 * 8,
                                                             benchmark::Counter::kIsIterationInvariantRate);
}

void Transform(benchmark::State& state, bool vector)
{
    Blocks& blocks = Shared();
    CNoxCpuFeatureOverride form(FormFlags(vector));
    alignas(16) int16_t out[64];
    const size_t count = blocks.coefficients.size();
    for (auto _ : state) {
        for (size_t b = 0; b < count; ++b) {
            const H2LowpassTransformParams params{out, blocks.coefficients[b].values};
            VU_H2Lowpass_InverseTransform8x8(&params);
            benchmark::DoNotOptimize(out);
        }
    }
    state.counters["transforms_per_second"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
}

void Libavcodec(benchmark::State& state)
{
    DecodeH264BenchStreamWithLibavcodec(state, Stream());
    state.counters["pixels_per_second"] =
        benchmark::Counter(double(kFrames) * 1920 * 1080, benchmark::Counter::kIsIterationInvariantRate);
}

void Register()
{
    static const char* const kSamples[16] = {"G", "a", "b", "c", "d", "e", "f", "g",
                                             "h", "i", "j", "k", "n", "p", "q", "r"};
    static const char* const kChromaNames[4] = {"Copy", "H", "V", "HV"};
    for (int index = 0; index < 16; ++index)
        for (bool vector : {false, true}) {
            const std::string name = std::string("BM_Luma_") + kSamples[index] + (vector ? "_Vector" : "_Scalar");
            benchmark::RegisterBenchmark(name.c_str(), [index, vector](benchmark::State& s) { Luma(s, index, vector); })
                ->Unit(benchmark::kMicrosecond);
        }
    for (int index = 0; index < 4; ++index)
        for (bool vector : {false, true}) {
            const std::string name = std::string("BM_Chroma_") + kChromaNames[index] + (vector ? "_Vector" : "_Scalar");
            benchmark::RegisterBenchmark(name.c_str(), [index, vector](benchmark::State& s) { Chroma(s, index, vector); })
                ->Unit(benchmark::kMicrosecond);
        }
    for (bool vector : {false, true})
        benchmark::RegisterBenchmark(vector ? "BM_Transform_Vector" : "BM_Transform_Scalar",
                                     [vector](benchmark::State& s) { Transform(s, vector); })
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Libavcodec", Libavcodec)->Unit(benchmark::kMillisecond);
}

void PrintRatios(const CBenchRateReporter& reporter)
{
    const double* peer = reporter.Rate("BM_Libavcodec");
    std::printf("\n%-22s %12s %12s %8s %14s\n", "kernel", "scalar", "vector", "vec/sca", "vec/libavcodec");
    for (const auto& [name, rate] : reporter.Rates()) {
        const std::string vectorName = name;
        const size_t at = vectorName.rfind("_Vector");
        if (at == std::string::npos)
            continue;
        const std::string base = vectorName.substr(0, at);
        const double* scalar = reporter.Rate(base + "_Scalar");
        if (scalar == nullptr || *scalar <= 0)
            continue;
        const bool transform = base == "BM_Transform";
        std::printf("%-22s %10.1f %s %10.1f %s %8.2f", base.c_str() + 3, *scalar / 1e6, transform ? "M" : "Mp", rate / 1e6,
                    transform ? "M" : "Mp", rate / *scalar);
        if (!transform && peer != nullptr && *peer > 0)
            std::printf(" %14.2f", rate / *peer);
        std::printf("\n");
    }
    if (peer != nullptr)
        std::printf("libavcodec (threads 1, 1080p P/B decode): %.1f Mpixel/s\n", *peer / 1e6);
}

}  // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_QUIET);
    NoxDetectCpuFeatures();
    Register();
    benchmark::Initialize(&argc, argv);
    CBenchRateReporter reporter({"pixels_per_second", "transforms_per_second"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
