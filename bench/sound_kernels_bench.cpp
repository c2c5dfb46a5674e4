// The sound kernels beside their peers: the gain runner against a plain
// constant-gain loop that the compiler vectorises (scaling and mixing, float
// and 16-bit, 1 to 8 channels, 480/960/4096 frames), and the polyphase
// runners against their scalar reference, in ns per output frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "BenchPeers.h"
#include "SoundKernelPeers.h"
#include "portable-core/sound/SoundLoopsKernelVariants.h"
#include "portable-core/sound/SoundLoopsRunners.h"

namespace {

// Args: channels, frames, type (0 float, 1 16-bit), mix.
// Buffers on 64-byte boundaries, as the frame blocks callers hold them in.
template <class Sample>
struct GainBuffers {
    // The spare 64 samples cover the shift made by Aligned, which is at most 63 bytes. They also
    // mean that a count of 0 still allocates storage, so the accessors have an address to round.
    explicit GainBuffers(size_t samples) : mDestination(samples + 64), mSource(samples + 64)
    {
        // Sample width stands for the type: 4 bytes gets float levels, anything else 16-bit
        // levels.
        for (size_t i = 0; i < samples; ++i) {
            destination()[i] = static_cast<Sample>(sizeof(Sample) == 4 ? 0.25 : 8000);
            source()[i] = static_cast<Sample>(sizeof(Sample) == 4 ? 0.125 : 4000);
        }
    }
    static Sample* Aligned(std::vector<Sample>& v)
    {
        const auto address = reinterpret_cast<uintptr_t>(v.data());
        // Rounds up to the next multiple of 64: 0x1010 becomes 0x1040, and an address already on a
        // boundary is unchanged.
        return reinterpret_cast<Sample*>((address + 63) & ~uintptr_t{63});
    }
    Sample* destination() { return Aligned(mDestination); }
    Sample* source() { return Aligned(mSource); }
    std::vector<Sample> mDestination, mSource;
};

void BM_GainRunner(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0)), frames = static_cast<int>(state.range(1));
    const bool isShort = state.range(2) != 0, mix = state.range(3) != 0;
    const size_t samples = static_cast<size_t>(n) * frames;
    // Only the buffer of the chosen type gets real samples; the other is built with a count of 0
    // and stays unused.
    GainBuffers<float> f(isShort ? 0 : samples);
    GainBuffers<int16_t> s(isShort ? samples : 0);
    SoundLoopsContext r{};
    // Fills all eight channel slots, the largest count in GainArgs, whatever n is. The gain of 1.0
    // matches the 1.0f passed to the peer loops.
    for (int c = 0; c < 8; ++c) {
        r.mGain[c] = 1.0;
        r.mStep[c] = 1.0;
    }
    r.mLimiterConstant = 1.0;
    r.mChannelCount = n;
    r.mFrameCount = frames;
    r.mSampleType = isShort ? kSoundLoopsSampleInt16 : kSoundLoopsSampleFloat;
    r.mDestination = isShort ? static_cast<void*>(s.destination()) : f.destination();
    // The context has no mix flag set here: a null source asks for scaling in place, and a source
    // pointer asks for mixing into the destination.
    r.mSource = mix ? (isShort ? static_cast<const void*>(s.source()) : f.source()) : nullptr;
    for (auto _ : state) {
        SoundLoopsRunAutomaticGain(&r);
        benchmark::ClobberMemory();
    }
    // Items are single samples, so 2 channels of 480 frames count as 960. The plain loop counts
    // the same way.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples));
}

void BM_PlainGainLoop(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0)), frames = static_cast<int>(state.range(1));
    const bool isShort = state.range(2) != 0, mix = state.range(3) != 0;
    // With one gain for all channels, the interleaved frames can be treated as a single flat run
    // of samples.
    const int samples = n * frames;
    GainBuffers<float> f(isShort ? 0 : samples);
    GainBuffers<int16_t> s(isShort ? samples : 0);
    for (auto _ : state) {
        if (isShort)
            mix ? PeerMixShort(s.destination(), s.source(), samples, 1.0f)
                : PeerScaleShort(s.destination(), samples, 1.0f);
        else
            mix ? PeerMixFloat(f.destination(), f.source(), samples, 1.0f)
                : PeerScaleFloat(f.destination(), samples, 1.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples));
}

void GainArgs(benchmark::internal::Benchmark* b)
{
    // Yields 2 * 2 * 5 * 3 = 60 runs per benchmark. The nesting order differs from the argument
    // order, which is channels, frames, type, mix.
    for (int type : {0, 1})
        for (int mix : {0, 1})
            for (int n : {1, 2, 4, 6, 8})
                for (int frames : {480, 960, 4096})
                    b->Args({n, frames, type, mix});
}

BENCHMARK(BM_GainRunner)->Apply(GainArgs);
BENCHMARK(BM_PlainGainLoop)->Apply(GainArgs);

// Args: taps, stereo, 16-bit, reference.
void BM_Polyphase(benchmark::State& state)
{
    const int taps = static_cast<int>(state.range(0));
    const bool stereo = state.range(1) != 0, isShort = state.range(2) != 0, reference = state.range(3) != 0;
    // 160/147 is the ratio of 48000 to 44100, so 480 output frames advance the input by 480 * 147
    // / 160 = 441 frames.
    const int L = 160, M = 147, frames = 480;
    std::vector<float> table(static_cast<size_t>(L) * taps);
    // Dividing by taps keeps the absolute values of any row of taps coefficients from summing to
    // more than 1.
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<float>(std::sin(0.001 * static_cast<double>(i)) / taps);
    // Holds a pointer into table, so table must outlive the runs and must not be resized.
    const SoundLoopsFilterRows rows{L, M, taps, table.data()};
    // Beyond the 441 frames advanced, the input needs room for the filter's length, plus a margin
    // of 8: with 48 taps that makes 497 frames.
    const size_t inputFrames = static_cast<size_t>(frames) * M / L + taps + 8;
    // Two channels' worth is allocated even for mono, so one size serves both layouts.
    std::vector<float> floats(inputFrames * 2, 0.5f);
    std::vector<int16_t> shorts(inputFrames * 2, 12000);
    std::vector<float> out(frames * 2);
    // Stereo adds 1 and 16-bit adds 2, so stereo 16-bit is 3. The order of runners below must
    // follow this numbering.
    const int index = (stereo ? 1 : 0) + (isShort ? 2 : 0);
    SoundLoopsResampleParams r{out.data(), isShort ? static_cast<const void*>(shorts.data()) : floats.data(), &rows,
                               frames, stereo ? 2 : 1, 0, 0};
    void (*runners[])(SoundLoopsResampleParams*) = {SoundLoopsPolyphase, SoundLoopsPolyphaseStereo,
                                                    SoundLoopsPolyphaseInt16, SoundLoopsPolyphaseInt16Stereo};
    for (auto _ : state) {
        // The reference table is indexed with the same numbering from entry 4 on, so mono float
        // uses entry 4 and stereo 16-bit entry 7.
        if (reference)
            kSoundLoopsFilterReference[4 + index](&r);
        else
            runners[index](&r);
        benchmark::ClobberMemory();
    }
    // Items are output frames, so a stereo frame counts once, unlike in the gain benchmarks.
    state.SetItemsProcessed(state.iterations() * frames);
}

void PolyphaseArgs(benchmark::internal::Benchmark* b)
{
    for (int taps : {48, 120, 240})
        for (int stereo : {0, 1})
            for (int isShort : {0, 1})
                for (int reference : {0, 1})
                    b->Args({taps, stereo, isShort, reference});
}

BENCHMARK(BM_Polyphase)->Apply(PolyphaseArgs);

const int kPairs = [] {
    // Pairs keep pointers to their texts: the deque never moves them.
    static std::deque<std::string> texts;
    // These lists must repeat those of GainArgs, or a pair would name a run that does not exist.
    for (int type : {0, 1})
        for (int mix : {0, 1})
            for (int n : {1, 2, 4, 6, 8})
                for (int frames : {480, 960, 4096}) {
                    // Written in argument order, not loop order: 2 channels, 960 frames, 16-bit,
                    // scaling gives "/2/960/1/0".
                    const std::string args = "/" + std::to_string(n) + "/" + std::to_string(frames) + "/" +
                                             std::to_string(type) + "/" + std::to_string(mix);
                    texts.push_back(std::string("gain ") + (mix ? "mix " : "scale ") + (type ? "16-bit " : "float ") +
                                    std::to_string(n) + " ch " + std::to_string(frames) +
                                    " frames vs plain vectorised loop");
                    texts.push_back("BM_GainRunner" + args);
                    texts.push_back("BM_PlainGainLoop" + args);
                    // Taken after the three pushes, so k - 3 is the label, k - 2 the measured
                    // benchmark and k - 1 its peer.
                    const size_t k = texts.size();
                    PontaroBenchPeer(texts[k - 3].c_str(), texts[k - 2].c_str(), texts[k - 1].c_str());
                }
    for (int taps : {48, 120, 240})
        for (int stereo : {0, 1})
            for (int isShort : {0, 1}) {
                const std::string args =
                    "/" + std::to_string(taps) + "/" + std::to_string(stereo) + "/" + std::to_string(isShort);
                texts.push_back("polyphase T " + std::to_string(taps) + (stereo ? " stereo " : " mono ") +
                                (isShort ? "16-bit" : "float") + " vs scalar reference");
                // Both sides are the same function: the last argument selects the runner with 0
                // and the scalar reference with 1.
                texts.push_back("BM_Polyphase" + args + "/0");
                texts.push_back("BM_Polyphase" + args + "/1");
                const size_t k = texts.size();
                PontaroBenchPeer(texts[k - 3].c_str(), texts[k - 2].c_str(), texts[k - 1].c_str());
            }
    return 0;
}();

}  // namespace
