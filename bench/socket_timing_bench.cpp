// The timing sockets beside the plain code a user would otherwise write: the
// wake-up lateness of a paced pull socket in 10 ms blocks for 10 s beside a
// clock_nanosleep loop on the same schedule (the two taking turns), and a
// 960-frame read through the AudioUnit effect socket and the stand-in gain
// unit beside the same deinterleave, gain and interleave as plain loops.
#include "BenchPeers.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/audiotoolbox/testing/AudioToolboxTesting.h"
#include "portable-core/sockets/adapters/CAudioUnitEffectSocket.h"
#include "portable-core/sockets/adapters/CSoundAdapterFactory.h"
#include "portable-core/sockets/core/CDataForwardPullSocket.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/decorators/TPacedSocket.h"
#include "portable-core/sound/CFrameOps.h"
#include "portable-core/time/NoxWallClock.h"

namespace {

constexpr int64_t kBlockNs = 10'000'000;
constexpr int kBlocks = 1000;  // 10 s
constexpr int kEffectFrames = 960;
constexpr int kChannels = 2;

CDataTraits Plain(int32_t frameSize)
{
    CDataTraits traits;
    traits.mFrameSize = frameSize;
    traits.mOpsInterchangeable = 1;
    traits.mOps = CFrameOps::GetDefault();
    return traits;
}

CFramePointer At(void* data, const CDataTraits& traits)
{
    CFramePointer frames;
    static_cast<CDataTraits&>(frames) = traits;
    frames.mData = data;
    return frames;
}

// Frames that are always there: only counted.
class CReadySource : public CDataPullSocket {
public:
    CReadySource() { static_cast<CDataTraits&>(*this) = Plain(4); }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        request.SetResult(0, request.mRequested, false);
        return request.Finish();
    }
};

// A stored stereo float stream copied out on every read.
class CStoredSound : public CSoundPullSocket {
public:
    explicit CStoredSound(const std::vector<float>& store)
        : CSoundPullSocket(CSoundTraits(6, kChannels, 48000)), mStore(store)
    {
    }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        const Int64 n = std::min<Int64>(request.mRequested, kEffectFrames);
        std::memcpy(request.mBuffer.mData, mStore.data(), static_cast<size_t>(n) * kChannels * sizeof(float));
        request.SetResult(0, n, false);
        return request.Finish();
    }

private:
    const std::vector<float>& mStore;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Lateness of each return after its block's due time, for the paced pull
// socket and for a clock_nanosleep loop on the same 10 ms schedule, half a
// block later: the two take turns on one thread over the same 10 s, so both
// wake on the same machine at the same moments. The first second of the
// socket is its start-up burst, which passes without waits. The run's time is
// the socket's median lateness; both medians go to the ratio table.
void BM_PacedPullLatenessTurns(benchmark::State& state)
{
    std::vector<double> lateness;
    std::vector<double> peerLateness;
    for (auto _ : state) {
        CCountedPtr<TPacedSocket<CDataForwardPullSocket>> paced(new TPacedSocket<CDataForwardPullSocket>(
            CCountedPtr<CDataPullSocket>(new CReadySource()), 100.0));
        int32_t frame = 0;
        const int64_t first = KTAVGetWallClockNs();
        for (int k = 0; k < 100 + kBlocks; ++k) {
            CSocketReadRequest read(kSequential, 1, At(&frame, Plain(4)));
            paced->Read(read);
            const int64_t now = KTAVGetWallClockNs();
            if (k < 100)
                continue;
            const int64_t due = first - 1'000'000'000 + (k + 1) * kBlockNs;
            lateness.push_back(static_cast<double>(now - due) * 1e-9);

            const int64_t peerDue = due + kBlockNs / 2;
            const timespec at{static_cast<time_t>(peerDue / 1'000'000'000),
                              static_cast<long>(peerDue % 1'000'000'000)};
            while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &at, nullptr) != 0) {
            }
            peerLateness.push_back(static_cast<double>(KTAVGetWallClockNs() - peerDue) * 1e-9);
        }
    }
    const double median = Median(lateness);
    const double peerMedian = Median(peerLateness);
    double largest = 0;
    for (double late : lateness)
        largest = std::max(largest, std::fabs(late));
    double peerLargest = 0;
    for (double late : peerLateness)
        peerLargest = std::max(peerLargest, std::fabs(late));
    state.SetIterationTime(median);
    state.counters["median_late_us"] = median * 1e6;
    state.counters["max_abs_late_ms"] = largest * 1e3;
    state.counters["peer_median_late_us"] = peerMedian * 1e6;
    state.counters["peer_max_abs_late_ms"] = peerLargest * 1e3;
    // For the ratio table.
    state.counters["ours_ns"] = median * 1e9;
    state.counters["peer_ns"] = peerMedian * 1e9;
}

std::vector<float> Tone()
{
    std::vector<float> samples(kEffectFrames * kChannels);
    for (int i = 0; i < kEffectFrames; ++i)
        for (int c = 0; c < kChannels; ++c)
            samples[i * kChannels + c] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0 + c));
    return samples;
}

AudioComponent GainUnit()
{
    static const AudioComponent unit = [] {
        AudioToolboxTesting::GainEffectSettings settings;
        settings.channelPairs = {{-1, -2}};
        settings.gain = 0.5f;
        return AudioToolboxTesting::RegisterGainEffect(
            {kAudioUnitType_Effect, CoreAudioFourCC("gain"), CoreAudioFourCC("test"), 0, 0}, "Bench: Gain", settings);
    }();
    return unit;
}

void BM_EffectSocketRead(benchmark::State& state)
{
    CSoundAdapterFactory::Install();
    const std::vector<float> store = Tone();
    CCountedPtr<CAudioUnitEffectSocket> effect(
        new CAudioUnitEffectSocket(CCountedPtr<CSoundPullSocket>(new CStoredSound(store)),
                                   CSoundTraits(6, kChannels, 48000), GainUnit(), 0, 0, 1.0f, 0, 0, 4096));
    std::vector<float> out(kEffectFrames * kChannels);
    for (auto _ : state) {
        CSocketReadRequest read(kSequential, kEffectFrames, At(out.data(), Plain(kChannels * 4)));
        benchmark::DoNotOptimize(effect->Read(read));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEffectFrames);
}

void BM_PlainDeinterleaveGainInterleave(benchmark::State& state)
{
    const std::vector<float> store = Tone();
    std::vector<float> staged(kEffectFrames * kChannels);
    std::vector<float> input(kEffectFrames * kChannels);
    std::vector<float> output(kEffectFrames * kChannels);
    std::vector<float> out(kEffectFrames * kChannels);
    const float gain = 0.5f;
    for (auto _ : state) {
        std::memcpy(staged.data(), store.data(), staged.size() * sizeof(float));
        for (int c = 0; c < kChannels; ++c)
            for (int i = 0; i < kEffectFrames; ++i)
                input[c * kEffectFrames + i] = staged[i * kChannels + c];
        for (int c = 0; c < kChannels; ++c)
            for (int i = 0; i < kEffectFrames; ++i)
                output[c * kEffectFrames + i] = input[c * kEffectFrames + i] * gain;
        for (int i = 0; i < kEffectFrames; ++i)
            for (int c = 0; c < kChannels; ++c)
                out[i * kChannels + c] = output[c * kEffectFrames + i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEffectFrames);
}

}  // namespace

BENCHMARK(BM_PacedPullLatenessTurns)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EffectSocketRead);
BENCHMARK(BM_PlainDeinterleaveGainInterleave);

PONTARO_BENCH_PEER("paced pull socket, 10 ms blocks for 10 s, median wake-up lateness vs a clock_nanosleep loop",
                   "BM_PacedPullLatenessTurns/iterations:1/manual_time",
                   "BM_PacedPullLatenessTurns/iterations:1/manual_time:peer");
PONTARO_BENCH_PEER("960-frame stereo read through the effect socket and gain unit vs plain deinterleave, gain, interleave",
                   "BM_EffectSocketRead", "BM_PlainDeinterleaveGainInterleave");
