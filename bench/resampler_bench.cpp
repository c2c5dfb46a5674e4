// 10 s of 48 kHz stereo float to 44.1 kHz: our pull converter (quality 0.5,
// float coefficients) beside libsoxr's 16-bit recipe, the nearest to our
// filter, and libsamplerate's fastest sinc; ours in double precision, at
// quality 0.2 and libsoxr's high quality recipe reported beside.

#include "BenchPeers.h"

#include <benchmark/benchmark.h>

#include <samplerate.h>
#include <soxr.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "portable-core/imageconversion/ResamplingWindows.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sound/CFrameOps.h"
#include "portable-core/sound/resampling/CSampleRateConverter.h"

namespace {

// Converts the same ten seconds of generated stereo sound with three resamplers and reports each
// one's speed. RunOurs pulls the result block by block through a converter that reads from
// CMemorySource, while the libsoxr and libsamplerate runs hand over the whole input in one call.
// Converter setup falls inside the timed loop for all of them. Each counts input frames as items,
// which keeps the rates comparable.
constexpr int kFrom = 48000;
constexpr int kTo = 44100;
constexpr int kChannels = 2;
// 480,000 frames. The 64-bit type matters further down, where this is multiplied by 44,100 and the
// product of about 21 billion would overflow 32 bits.
constexpr Int64 kFrames = 10 * kFrom;

const std::vector<float>& Input()
{
    static const std::vector<float> samples = [] {
        std::vector<float> s(kFrames * kChannels);
        // Samples are interleaved, with a 997 Hz sine in the first channel and 1297 Hz in the
        // second, both at half of full scale.
        for (Int64 i = 0; i < kFrames; ++i)
            for (int c = 0; c < kChannels; ++c)
                s[i * kChannels + c] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * (997.0 + 300 * c) * i / kFrom));
        return s;
    }();
    return samples;
}

// Frames of the input at any position, copied out as a capture source would.
class CMemorySource : public CSoundPullSocket {
public:
    CMemorySource() : CSoundPullSocket(CSoundTraits(6, kChannels, kFrom)) {}

protected:
    Int64 DoGetFrameCount() const override { return kFrames; }
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        // Clamps the read to what is left: 4096 frames asked for at position 479,000 yield 1,000,
        // and a position at or past the end yields 0 rather than a negative count.
        const Int64 n = std::max<Int64>(0, std::min(request.mRequested, kFrames - request.mPosition));
        std::memcpy(request.mBuffer.mData, Input().data() + request.mPosition * kChannels,
                    static_cast<size_t>(n * kChannels * 4));
        // Reports the frames really copied, which can be fewer than requested near the end.
        request.SetResult(0, n, false);
        return request.Finish();
    }
};

void RunOurs(benchmark::State& state, double quality, int mode)
{
    // Holds one block only, since each read overwrites the last.
    std::vector<float> out(4096 * kChannels);
    CDataTraits traits;
    traits.mFrameSize = 4 * kChannels;
    traits.mOpsInterchangeable = 1;
    traits.mOps = CFrameOps::GetDefault();
    for (auto _ : state) {
        // Source and converter are made anew for every iteration, so each sequential run starts at
        // the first frame.
        CCountedPtr<CMemorySource> source(new CMemorySource());
        CCountedPtr<CSampleRateConverter> pull(new CSampleRateConverter(
            CCountedPtr<CSoundPullSocket>(source.get()), kTo, CResamplingQuality{quality, 0x400000, mode, false},
            &BlackmanWindow, kSequential));
        const Int64 total = pull->GetFrameCount();
        // The last request is cut to the remainder. With a total of 441,000 frames, that is 107
        // full blocks and one of 2,728.
        for (Int64 p = 0; p < total; p += 4096) {
            CFramePointer frames;
            // Assigns only the traits part of the frame pointer; the data address is set
            // separately below.
            static_cast<CDataTraits&>(frames) = traits;
            frames.mData = out.data();
            CSocketReadRequest request(kSequential, std::min<Int64>(4096, total - p), frames);
            pull->Read(request);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void RunSoxr(benchmark::State& state, unsigned long recipe)
{
    // Multiplying before dividing keeps the count exact: 480,000 * 44,100 / 48,000 is 441,000
    // frames, or 882,000 floats. The extra 4096 floats leave room for 2,048 more frames.
    std::vector<float> out(kFrames * kTo / kFrom * kChannels + 4096);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t q = soxr_quality_spec(recipe, 0);
    for (auto _ : state) {
        size_t done = 0;
        // Lengths are given in frames per channel, not in floats, hence the division of the buffer
        // size.
        soxr_oneshot(kFrom, kTo, kChannels, Input().data(), kFrames, nullptr, out.data(), out.size() / kChannels,
                     &done, &io, &q, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_OursQ05Mode2(benchmark::State& state) { RunOurs(state, 0.5, 2); }
void BM_OursQ05Mode1(benchmark::State& state) { RunOurs(state, 0.5, 1); }
void BM_OursQ02Mode2(benchmark::State& state) { RunOurs(state, 0.2, 2); }
void BM_Soxr16Bit(benchmark::State& state) { RunSoxr(state, SOXR_16_BITQ); }
void BM_SoxrHQ(benchmark::State& state) { RunSoxr(state, SOXR_HQ); }

void BM_LsrSincFastest(benchmark::State& state)
{
    std::vector<float> out(kFrames * kTo / kFrom * kChannels + 4096);
    for (auto _ : state) {
        // Filled afresh on each pass because the library also writes its results into this struct.
        SRC_DATA data{};
        data.data_in = Input().data();
        data.input_frames = kFrames;
        data.data_out = out.data();
        data.output_frames = static_cast<long>(out.size() / kChannels);
        // The ratio is output over input, here 0.91875; the inverse would upsample.
        data.src_ratio = static_cast<double>(kTo) / kFrom;
        data.end_of_input = 1;
        src_simple(&data, SRC_SINC_FASTEST, kChannels);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

}  // namespace

BENCHMARK(BM_OursQ05Mode2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Soxr16Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LsrSincFastest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursQ05Mode1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursQ02Mode2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoxrHQ)->Unit(benchmark::kMillisecond);

// The names must match the registered benchmarks exactly, as the pairing is by string.
PONTARO_BENCH_PEER("48 to 44.1 kHz stereo float, 10 s: ours q0.5 float vs libsoxr 16-bit", "BM_OursQ05Mode2",
                   "BM_Soxr16Bit");
PONTARO_BENCH_PEER("48 to 44.1 kHz stereo float, 10 s: ours q0.5 float vs libsamplerate fastest sinc",
                   "BM_OursQ05Mode2", "BM_LsrSincFastest");
PONTARO_BENCH_PEER("48 to 44.1 kHz stereo float, 10 s: ours q0.5 double vs libsoxr high quality", "BM_OursQ05Mode1",
                   "BM_SoxrHQ");
PONTARO_BENCH_PEER("48 to 44.1 kHz stereo float, 10 s: ours q0.2 float vs libsoxr 16-bit", "BM_OursQ02Mode2",
                   "BM_Soxr16Bit");
