// The audio converter's 20 ms pulls at 44.1 to 48 kHz stereo from 16-bit
// input (48-tap filters in the double-precision scalar loop of mode 1)
// beside libsoxr's low quality recipe, the lowest above cubic, on the same
// input; and the audio thread's delay on one failed pull beside a pull that
// finds its data.

#include "BenchPeers.h"

#include <benchmark/benchmark.h>

#include <soxr.h>

#include <cmath>
#include <vector>

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/processing/KTAVAudioConverter.h"

namespace {

// Times the converter and libsoxr on 20 ms blocks, with the blocks made outside the measured time.
// Converter holds a running unit with a fixed 48 kHz float stereo output, while each benchmark
// picks the input format. Feed queues one block and advances the frame count that sets both tone
// phase and timestamps; Pull asks for 20 ms and hands back only the result code. Whether a pull
// meets data depends on the Feed calls before it, so each benchmark arranges those first: a
// backlog plus one block per iteration, one block per iteration, or none inside the loop.
constexpr int kFrom = 44100;
constexpr int kTo = 48000;
constexpr int kChannels = 2;
// Both divisions are exact, 882 frames in and 960 out, so a block is a whole number of frames at
// either rate.
constexpr int64_t kInputFrames = kFrom / 50;   // 20 ms of input
constexpr int64_t kOutputFrames = kTo / 50;    // 20 ms of output
constexpr int64_t kBlockUs = 20000;

// 20 ms of a -1 dBFS 1 kHz tone as 16-bit stereo, continuing the phase.
std::vector<int16_t> ToneBlock(int64_t firstFrame)
{
    std::vector<int16_t> samples(static_cast<size_t>(kInputFrames * kChannels));
    // -1 dB is a factor of about 0.891, so the peak is near 29204 and the rounded value fits
    // int16_t.
    const double amplitude = std::pow(10.0, -1.0 / 20.0) * 32767.0;
    for (int64_t i = 0; i < kInputFrames; ++i) {
        // The phase follows the absolute frame number: the second block starts at frame 882, just
        // where the first left off, so the seam has no jump.
        const double v = amplitude * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(firstFrame + i) / kFrom);
        for (int c = 0; c < kChannels; ++c)
            samples[static_cast<size_t>(i * kChannels + c)] = static_cast<int16_t>(std::lround(v));
    }
    return samples;
}

class Converter {
public:
    explicit Converter(const KTAVAudioFormat& input) : mInput(input)
    {
        KTAVManager::GetInstance()->CreateMemoryPoolRAM();
        mUnit = std::make_shared<KTAVAudioConverter>(KTAVFilterCreationDescriptor{6, false});
        mUnit->Init();
        mUnit->SetJsonProperty(kKTAVPropAudioFormatConfiguration,
                               KTAVAudioFormatConfiguration(KTAVAudioFormat(kTo, 2, KTAVAudioSampleTypeFloat, 0)).ToJSON());
        mUnit->SetUnitState(KTAVUnitStateRunning);
    }
    ~Converter() { mUnit->Deinit(); }

    // 20 ms of input, stamped after the last.
    void Feed()
    {
        const int64_t frames = static_cast<int64_t>(mInput.GetSampleRate()) / 50;
        // Both vectors live outside the branches so that data still points to valid memory when
        // the buffer is made below.
        std::vector<int16_t> shorts;
        std::vector<float> floats;
        const void* data = nullptr;
        int64_t bytes = 0;
        if (mInput.GetSampleType() == KTAVAudioSampleTypeInt16) {
            // ToneBlock returns 882 stereo frames whatever mInput says, so 16-bit input must be
            // 44.1 kHz stereo for frames and bytes to agree (882 * 2 * 2 = 3528 bytes).
            shorts = ToneBlock(mFrames);
            data = shorts.data();
            bytes = static_cast<int64_t>(shorts.size() * 2);
        } else {
            floats.assign(static_cast<size_t>(frames * mInput.GetChannelCount()), 0.25f);
            data = floats.data();
            bytes = static_cast<int64_t>(floats.size() * 4);
        }
        auto block = KTAVAudioBuffer::GetAudioBuffer("bench input", bytes, mInput, data, bytes);
        // Microseconds from a one-second origin, worked out from the running total so rounding
        // cannot add up: after 882 frames at 44100 the stamp is 1020000.
        block->SetTimestamp(KTAVTimestamp(1000000 + mFrames * 1000000 / mInput.GetSampleRate()));
        block->SetDuration(KTAVDuration(kBlockUs));
        mUnit->WriteBufferToInputPin(0, block);
        mFrames += frames;
    }
    KTAVResult Pull()
    {
        KTAVAudioBufferPtr out;
        return mUnit->PullAudioBuffer(KTAVTimestamp(0), &out, KTAVDuration(kBlockUs), -1);
    }

private:
    KTAVAudioFormat mInput;
    std::shared_ptr<KTAVAudioConverter> mUnit;
    int64_t mFrames = 0;
};

void BM_ConverterPull44k16To48kFloat(benchmark::State& state)
{
    Converter converter(KTAVAudioFormat(kFrom, kChannels, KTAVAudioSampleTypeInt16, 0));
    // The rate converter reads ahead: keep 100 ms queued.
    for (int i = 0; i < 5; ++i)
        converter.Feed();
    int64_t failed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // One block in for each block out keeps the 100 ms backlog level; the untimed section
        // hides the cost of making the tone.
        converter.Feed();
        state.ResumeTiming();
        // A failure is counted and the loop goes on, so a nonzero counter warns that the mean time
        // includes pulls that failed.
        failed += converter.Pull().Succeeded() ? 0 : 1;
    }
    state.counters["failed"] = static_cast<double>(failed);
    state.SetItemsProcessed(state.iterations() * kOutputFrames);
}

void BM_SoxrLQ44k16To48kFloat(benchmark::State& state)
{
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_LQ, 0);
    soxr_t soxr = soxr_create(kFrom, kTo, kChannels, &error, &io, &quality, nullptr);
    if (error != nullptr) {
        state.SkipWithError(error);
        return;
    }
    // Room for 64 frames beyond the nominal 960, since a resampler's output per call can vary
    // around the exact ratio.
    std::vector<float> out(static_cast<size_t>((kOutputFrames + 64) * kChannels));
    int64_t frame = 0;
    int64_t produced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<int16_t> in = ToneBlock(frame);
        frame += kInputFrames;
        state.ResumeTiming();
        size_t used = 0, done = 0;
        soxr_process(soxr, in.data(), static_cast<size_t>(kInputFrames), &used, out.data(),
                     static_cast<size_t>(kOutputFrames + 64), &done);
        benchmark::DoNotOptimize(out.data());
        // Counts the frames really delivered, as the filter's delay can make early calls return
        // fewer than 960.
        produced += static_cast<int64_t>(done);
    }
    soxr_delete(soxr);
    state.SetItemsProcessed(produced);
}

// A pull that finds an empty queue: silence, an empty stamp, and the pause.
void BM_ConverterFailedPull(benchmark::State& state)
{
    Converter converter(KTAVAudioFormat(kTo, kChannels, KTAVAudioSampleTypeFloat, 0));
    converter.Feed();
    // Takes the only queued block before timing starts; nothing is fed afterwards, so the timed
    // pulls find no input.
    converter.Pull();
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.Pull());
}

// The same converter finding its 20 ms: the cost of a pull without the pause.
void BM_ConverterPassthroughPull(benchmark::State& state)
{
    Converter converter(KTAVAudioFormat(kTo, kChannels, KTAVAudioSampleTypeFloat, 0));
    for (auto _ : state) {
        state.PauseTiming();
        converter.Feed();
        state.ResumeTiming();
        benchmark::DoNotOptimize(converter.Pull());
    }
}

} // namespace

BENCHMARK(BM_ConverterPull44k16To48kFloat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoxrLQ44k16To48kFloat)->Unit(benchmark::kMicrosecond);
// Wall time is needed because a waiting thread uses hardly any CPU time, and the fixed count
// bounds the run. Both settings become part of the benchmark's name, which the pairing below
// spells out in full.
BENCHMARK(BM_ConverterFailedPull)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
BENCHMARK(BM_ConverterPassthroughPull)->Unit(benchmark::kMicrosecond);

PONTARO_BENCH_PEER("audio converter 20 ms pull, 44.1 kHz 16-bit to 48 kHz float stereo vs libsoxr LQ",
                   "BM_ConverterPull44k16To48kFloat", "BM_SoxrLQ44k16To48kFloat");
PONTARO_BENCH_PEER("audio converter failed 20 ms pull (audio-thread delay) vs a pull that finds its data",
                   "BM_ConverterFailedPull/iterations:50/real_time", "BM_ConverterPassthroughPull");
