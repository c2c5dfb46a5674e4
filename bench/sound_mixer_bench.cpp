// The sound mixer, the fader and the amplitude meter beside plain loops:
// four stereo float sources mixed at 960 and 4096 frames with steady and with
// ramping gains, beside the same four reads followed by a plain gain-and-add
// loop; the fader at a steady gain (its copy, then the gain kernel) beside a
// plain scaling loop; the meter beside a plain peak and sum-of-squares loop.

#include "BenchPeers.h"
#include "SoundMixerPeers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "portable-core/sockets/adapters/CSoundAdapterFactory.h"
#include "portable-core/sockets/adapters/CSoundMixerSocket.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/decorators/CAmplitudeMeterSet.h"
#include "portable-core/sockets/decorators/CSoundFaderPushSocket.h"
#include "portable-core/sound/CFrameBlock.h"
#include "portable-core/sound/CFrameOps.h"

namespace {

// Mixes, fades and meters the same kind of synthetic stereo float signal twice, once through the
// library sockets and once through plain peer loops, and reports frames per second for both. Table
// sources feed the mixer benchmarks and a sink that discards its input ends the fader chain, so
// little but the measured work is timed. Mixer and meter sides are separate benchmarks, while the
// fader runs both sides inside one. The initializer of kPairs then names which result is divided
// by which, so its strings must match the registered benchmark names.
constexpr int kChannels = 2;
constexpr int kRate = 48000;
constexpr int kSources = 4;
constexpr Int64 kLoop = 1 << 16;  // frames of each source's cyclic signal

// Sources, sink, mixer and meter share this one format. Frames and CTableSource::DoRead hard-code
// four-byte samples, so a different sample type here has to be followed there.
const CSoundTraits kTraits(6, kChannels, kRate);

// A stereo float source that copies its frames from a cyclic table.
class CTableSource : public CSoundPullSocket {
public:
    explicit CTableSource(int seed) : CSoundPullSocket(kTraits), mTable(kLoop * kChannels)
    {
        // The index i counts samples, not frames, so left and right are neighbouring points of one
        // sine. The seed changes its frequency, which gives the four sources different data. With
        // an amplitude of 0.2 and the linear gains of BM_MixerLoop, which add up to about 0.94,
        // the mix stays below 0.19.
        for (Int64 i = 0; i < kLoop * kChannels; ++i)
            mTable[i] = static_cast<float>(0.2 * std::sin(0.0007 * (seed + 1) * static_cast<double>(i)));
    }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        // An explicit position must not be negative, because % would keep the sign and index
        // before the table. A sequential read goes on from where the previous read ended,
        // whichever kind that was.
        const Int64 p = request.mPosition == kSequential ? mCursor : request.mPosition;
        Int64 done = 0;
        auto* out = static_cast<float*>(request.mBuffer.mData);
        while (done < request.mRequested) {
            const Int64 at = (p + done) % kLoop;
            // A read that crosses the table's end is split. At position 65280 a request for 960
            // frames copies 256 frames up to the end and then 704 from the start. Reads of 4096
            // frames from multiples of 4096 need no split, as 16 of them fill the table.
            const Int64 n = std::min(request.mRequested - done, kLoop - at);
            // The 8 is the size in bytes of one stereo float frame and has to change together with
            // kChannels.
            std::memcpy(out + done * kChannels, mTable.data() + at * kChannels, static_cast<size_t>(n) * 8);
            done += n;
        }
        mCursor = p + done;
        request.SetResult(0, done, false);
        return request.Finish();
    }

private:
    std::vector<float> mTable;
    Int64 mCursor = 0;
};

// Takes every write at once.
class CNullSink : public CSoundPushSocket {
public:
    CNullSink() : CSoundPushSocket(kTraits) {}

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override
    {
        // The data is not read here. Marking the pointer as used makes the buffer visible outside,
        // so the compiler has to keep the writes that filled it.
        benchmark::DoNotOptimize(request.mBuffer.mData);
        request.SetResult(0, request.mRequested, false);
        return request.Finish();
    }
};

// Describes raw interleaved float memory as a frame block with frames of 8 bytes. It takes no
// ownership, so the memory has to outlive each request built on it.
CFramePointer Frames(void* data)
{
    CFramePointer frames;
    frames.mFrameSize = 4 * kChannels;
    frames.mOpsInterchangeable = 1;
    frames.mOps = CFrameOps::GetDefault();
    frames.mData = data;
    return frames;
}

const double kGainsDb[kSources] = {-3.0, -6.0, -9.0, -12.0};

// Args: frames, ramping. The gains of a ramping mix swing between their
// steady value and 20 dB below it at 20 dB per second, so a ramp is always
// under way.
void BM_MixerOurs(benchmark::State& state)
{
    CSoundAdapterFactory::Install();
    const Int64 frames = state.range(0);
    const bool ramping = state.range(1) != 0;
    // The mixer, its sources and the output block are set up once, before the timed loop, so the
    // loop measures gain changes and reads but no construction.
    CCountedPtr<CSoundMixerSocket> mixer(new CSoundMixerSocket(kTraits, 0, 4096, 0, nullptr, -0.5, -120.0, 2));
    for (int k = 0; k < kSources; ++k)
        mixer->AddInput(CCountedPtr<CSoundPullSocket>(new CTableSource(k)), false, false, 0, kGainsDb[k]);
    std::vector<bool> down(kSources, false);
    CFrameBlock out(*mixer, frames, true);
    Int64 position = 0;
    for (auto _ : state) {
        if (ramping)
            for (int k = 0; k < kSources; ++k) {
                const CGainRampState& gain = mixer->GetSource(k)->GetGainState();
                // A new target is set once the previous ramp has arrived, and channel 0 stands for
                // both channels. Source 1, for example, starts at -6 dB, is sent to -26 dB and,
                // when it gets there, back to -6 dB. Setting a target on each pass would restart
                // ramps that are still running.
                if (gain.mCurrentGain[0] == gain.mTargetGain[0]) {
                    down[k] = !down[k];
                    mixer->SetSourceGain(k, false, kGainsDb[k] - (down[k] ? 20.0 : 0.0), 20.0);
                }
            }
        // The request carries the result of its read, so each pass builds a new one. The position
        // moves on by the block size, which keeps the mix continuous from pass to pass.
        CSocketReadRequest request(position, frames, out);
        benchmark::DoNotOptimize(mixer->Read(request));
        position += frames;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

void BM_MixerLoop(benchmark::State& state)
{
    const Int64 frames = state.range(0);
    const bool ramping = state.range(1) != 0;
    std::vector<CCountedPtr<CSoundPullSocket>> sources;
    for (int k = 0; k < kSources; ++k)
        sources.emplace_back(new CTableSource(k));
    std::vector<float> out(static_cast<size_t>(frames * kChannels));
    std::vector<float> scratch(static_cast<size_t>(frames * kChannels));
    float gains[kSources];
    // Converts with ten dB per factor of ten, so -3 dB gives about 0.501 and -12 dB about 0.063.
    // The fader benchmark's exponent of -0.3 is the same formula.
    for (int k = 0; k < kSources; ++k)
        gains[k] = static_cast<float>(std::pow(10.0, 0.1 * kGainsDb[k]));
    // The ramp restarts from gains[k] in each pass, since the array is not updated. At one step
    // per frame, 4096 frames lower a gain by about 0.041, which leaves even the smallest one,
    // 0.063, above zero.
    const float step = ramping ? -1e-5f : 0.0f;
    const int count = static_cast<int>(frames * kChannels);
    Int64 position = 0;
    for (auto _ : state) {
        for (int k = 0; k < kSources; ++k) {
            // Source 0 is read straight into the output and scaled in place, which also replaces
            // the previous pass's mix. The others go through scratch and are added, so source 0
            // has to come first and the "Set" kernels must accept the same pointer as input and
            // output.
            float* target = k == 0 ? out.data() : scratch.data();
            CSocketReadRequest request(position, frames, Frames(target));
            sources[k]->Read(request);
            if (ramping)
                (k == 0 ? PeerRampSet : PeerRampAdd)(out.data(), target, static_cast<int>(frames), gains[k], step);
            else
                (k == 0 ? PeerGainSet : PeerGainAdd)(out.data(), target, count, gains[k]);
        }
        position += frames;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

void MixArgs(benchmark::internal::Benchmark* b)
{
    // The order of the arguments sets the name suffix, such as "/960/1" for 960 frames with
    // ramping gains. The initializer of kPairs builds the same suffixes.
    for (int frames : {960, 4096})
        for (int ramping : {0, 1})
            b->Args({frames, ramping});
}

BENCHMARK(BM_MixerOurs)->Apply(MixArgs);
BENCHMARK(BM_MixerLoop)->Apply(MixArgs);

// The fader at -3 dB (copy into its scratch, then the gain kernel) and the
// plain scaling loop, timed in turns: each turn is kFaderBatch writes of one
// side, so both see the same machine.
constexpr int kFaderBatch = 32;

void BM_FaderTurns(benchmark::State& state)
{
    const Int64 frames = state.range(0);
    CCountedPtr<CSoundFaderPushSocket> fader(
        new CSoundFaderPushSocket(CCountedPtr<CSoundPushSocket>(new CNullSink()), false, -3.0, -0.5, -120.0));
    // Each side has its own input with equal contents, so neither finds its samples already cached
    // by the other's turn.
    std::vector<float> in(static_cast<size_t>(frames * kChannels), 0.25f);
    std::vector<float> peerIn(in.size(), 0.25f);
    std::vector<float> peerOut(in.size());
    const float gain = static_cast<float>(std::pow(10.0, -0.3));
    auto ours = [&] {
        for (int i = 0; i < kFaderBatch; ++i) {
            CSocketWriteRequest request(0, frames, Frames(in.data()));
            benchmark::DoNotOptimize(fader->Write(request));
            benchmark::ClobberMemory();
        }
    };
    auto peer = [&] {
        for (int i = 0; i < kFaderBatch; ++i) {
            PeerGainSet(peerOut.data(), peerIn.data(), static_cast<int>(peerIn.size()), gain);
            benchmark::DoNotOptimize(peerOut.data());
            benchmark::ClobberMemory();
        }
    };
    // One turn covers 30720 frames at a block size of 960. The items counted below are those of
    // one side, not the sum of both.
    PontaroBenchTurns turns(state, static_cast<double>(frames * kFaderBatch));
    for (auto _ : state)
        turns.Turn(ours, peer);
    state.SetItemsProcessed(state.iterations() * frames * kFaderBatch);
}

// Manual time is needed because an iteration runs both sides, and the ordinary clock would add
// them together.
BENCHMARK(BM_FaderTurns)->Arg(960)->Arg(4096)->UseManualTime();

std::vector<float> MeterInput(Int64 frames)
{
    std::vector<float> in(static_cast<size_t>(frames * kChannels));
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(0.9 * std::sin(0.01 * static_cast<double>(i)));
    return in;
}

// Stereo, groups of 64 frames (whole groups in both block sizes).
void BM_MeterOurs(benchmark::State& state)
{
    const Int64 frames = state.range(0);
    CAmplitudeMeterSet meter(kTraits, 64);
    std::vector<float> in = MeterInput(frames);
    for (auto _ : state) {
        // A fresh count in each pass keeps a change made by Measure from reaching the next one.
        Int64 count = frames;
        meter.Measure(Frames(in.data()), count);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(meter.GetRecord(0).mPeak);
    state.SetItemsProcessed(state.iterations() * frames);
}

void BM_MeterLoop(benchmark::State& state)
{
    const Int64 frames = state.range(0);
    std::vector<float> in = MeterInput(frames);
    float peak[8];
    float squares[8];
    for (auto _ : state) {
        // The peer gets the number of samples, twice the number of frames, while the throughput
        // below counts frames as BM_MeterOurs does.
        PeerPeakAndSquares(in.data(), static_cast<int>(in.size()), peak, squares);
        benchmark::DoNotOptimize(peak);
        benchmark::DoNotOptimize(squares);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

BENCHMARK(BM_MeterOurs)->Arg(960)->Arg(4096);
BENCHMARK(BM_MeterLoop)->Arg(960)->Arg(4096);

// The pairs are registered as a side effect of initializing this constant, before main runs. The
// names sit in a static deque because PontaroBenchPeer gets bare pointers: push_back on a deque
// leaves existing strings in place, whereas a growing vector would move them and leave pointers to
// short strings dangling.
const int kPairs = [] {
    static std::deque<std::string> names;
    auto pair = [](const std::string& text, const std::string& ours, const std::string& peer) {
        names.push_back(text);
        const char* t = names.back().c_str();
        names.push_back(ours);
        const char* o = names.back().c_str();
        names.push_back(peer);
        PontaroBenchPeer(t, o, names.back().c_str());
    };
    for (int frames : {960, 4096})
        for (int ramping : {0, 1}) {
            const std::string args = "/" + std::to_string(frames) + "/" + std::to_string(ramping);
            pair("Mixer, 4 stereo float sources, " + std::to_string(frames) + " frames, " +
                     (ramping ? "ramping" : "steady") + " gains, vs reads and a plain gain-and-add loop",
                 "BM_MixerOurs" + args, "BM_MixerLoop" + args);
        }
    for (int frames : {960, 4096}) {
        const std::string args = "/" + std::to_string(frames);
        // Both names come from one benchmark here. "/manual_time" is what UseManualTime appends to
        // the name, and ":peer" picks the plain loop's side of the turns.
        pair("Fader, stereo float, " + std::to_string(frames) + " frames at -3 dB, vs a plain scaling loop",
             "BM_FaderTurns" + args + "/manual_time", "BM_FaderTurns" + args + "/manual_time:peer");
        pair("Meter, stereo float, " + std::to_string(frames) + " frames, vs a plain peak and squares loop",
             "BM_MeterOurs" + args, "BM_MeterLoop" + args);
    }
    return 0;
}();

}  // namespace
