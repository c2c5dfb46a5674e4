// The sound adapters' sample routines and chains beside what they replace:
// MixdownFrames (stereo to mono) and ReplicateFrames (mono to stereo) beside a
// plain loop doing the same, in float and 16-bit, 960 and 4096 frames, on an
// aligned and an unaligned destination; and a 44.1 to 48 kHz CreateFormatAdapter
// chain beside the bare pull converter it wraps.

#include "BenchPeers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "portable-core/imageconversion/ResamplingWindows.h"
#include "portable-core/sockets/adapters/CSoundAdapterFactory.h"
#include "portable-core/sockets/adapters/MixdownFrames.h"
#include "portable-core/sockets/adapters/ReplicateFrames.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sound/CFrameBlock.h"
#include "portable-core/sound/CFrameOps.h"
#include "portable-core/sound/resampling/CSampleRateConverter.h"

namespace {

// Two groups of benchmarks run here. In the first, a Buffers object supplies the memory, and
// either the library routine or the matching plain loop runs over it with the same arguments;
// RoutineArgs lists those arguments and kRoutinePairs rebuilds the benchmark names from the same
// lists, so the two must change together. In the second, generated stereo sound is drained through
// a socket that is built anew in every iteration, once by way of the adapter factory and once as a
// bare converter. The buffers are described as one-byte frames, so the sizes given to their blocks
// are byte counts.
CDataTraits ByteTraits()
{
    CDataTraits t;
    t.mFrameSize = 1;
    t.mOpsInterchangeable = 1;
    t.mOps = CFrameOps::GetDefault();
    return t;
}

// Source and destination blocks (64-byte aligned); unaligned runs start the
// destination one sample in.
struct Buffers {
    // The 64 spare bytes leave room for the shifted start: 960 mono 16-bit frames take 1920 bytes,
    // and from offset 2 they end at 1922 of 1984. A shift of one whole sample breaks the 64-byte
    // alignment but keeps the sample type's own.
    Buffers(int bytes, Int64 frames, int sourceChannels, int destinationChannels, bool aligned)
        : source(ByteTraits(), frames * bytes * sourceChannels, true),
          destination(ByteTraits(), frames * bytes * destinationChannels + 64, true),
          out(static_cast<char*>(destination.mData) + (aligned ? 0 : bytes))
    {
        auto* s = static_cast<char*>(source.mData);
        for (Int64 i = 0; i < frames * sourceChannels; ++i) {
            if (bytes == 2) {
                // Spreads values over -30000 to 29999 in a scattered order: i = 8 gives 63352 %
                // 60000 - 30000 = -26648. The product is computed in Int64, so it cannot overflow
                // at these sizes.
                const int16_t v = static_cast<int16_t>((i * 7919) % 60000 - 30000);
                std::memcpy(s + i * 2, &v, 2);
            } else {
                const float v = static_cast<float>(std::sin(0.001 * static_cast<double>(i)));
                std::memcpy(s + i * 4, &v, 4);
            }
        }
    }
    CFrameBlock source;
    CFrameBlock destination;
    // Must stay declared after destination, because members are initialised in declaration order
    // and this one is computed from destination.mData.
    char* out;
};

void PlainMixdown(void* out, const void* in, int format, Int64 frames)
{
    if (format == 6) {
        const auto* s = static_cast<const float*>(in);
        auto* d = static_cast<float*>(out);
        for (Int64 f = 0; f < frames; ++f)
            d[f] = (s[2 * f] + s[2 * f + 1]) * 0.5f;
    } else {
        const auto* s = static_cast<const int16_t*>(in);
        auto* d = static_cast<int16_t*>(out);
        // The sum is formed in int, so two samples of 32767 do not overflow. Adding 1 before the
        // shift rounds halves upwards: 3 and 4 give 4, while -3 and -4 give -3.
        for (Int64 f = 0; f < frames; ++f)
            d[f] = static_cast<int16_t>((s[2 * f] + s[2 * f + 1] + 1) >> 1);
    }
}

void PlainReplicate(void* out, const void* in, int bytes, Int64 frames)
{
    // Samples are copied as unsigned words of the same width, so float data moves bit for bit
    // without any float arithmetic. Any width other than 4 is handled as 2 bytes.
    if (bytes == 4) {
        const auto* s = static_cast<const uint32_t*>(in);
        auto* d = static_cast<uint32_t*>(out);
        for (Int64 f = 0; f < frames; ++f)
            d[2 * f] = d[2 * f + 1] = s[f];
    } else {
        const auto* s = static_cast<const uint16_t*>(in);
        auto* d = static_cast<uint16_t*>(out);
        for (Int64 f = 0; f < frames; ++f)
            d[2 * f] = d[2 * f + 1] = s[f];
    }
}

int BytesOf(int format)
{
    // Only 6 means float here; every other format value is sized as 16-bit.
    return format == 6 ? 4 : 2;
}

// Args: sample format (6 float, 2 16-bit), frames, aligned.
void BM_MixdownOurs(benchmark::State& state)
{
    const int format = static_cast<int>(state.range(0));
    const Int64 frames = state.range(1);
    // Two source channels and one destination channel; the replicate benchmarks pass these the
    // other way round.
    Buffers b(BytesOf(format), frames, 2, 1, state.range(2) != 0);
    for (auto _ : state) {
        MixdownFrames(b.out, b.source.mData, CSampleType(format), 2, frames);
        // Makes the compiler treat the output as observed, so the writes cannot be dropped
        // although nothing reads them.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

void BM_MixdownLoop(benchmark::State& state)
{
    const int format = static_cast<int>(state.range(0));
    const Int64 frames = state.range(1);
    Buffers b(BytesOf(format), frames, 2, 1, state.range(2) != 0);
    for (auto _ : state) {
        PlainMixdown(b.out, b.source.mData, format, frames);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

void BM_ReplicateOurs(benchmark::State& state)
{
    // Replication only needs the sample width, so the format argument is reduced to a byte count
    // before the loop.
    const int bytes = BytesOf(static_cast<int>(state.range(0)));
    const Int64 frames = state.range(1);
    Buffers b(bytes, frames, 1, 2, state.range(2) != 0);
    for (auto _ : state) {
        ReplicateFrames(b.out, b.source.mData, bytes, 2, frames, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

void BM_ReplicateLoop(benchmark::State& state)
{
    const int bytes = BytesOf(static_cast<int>(state.range(0)));
    const Int64 frames = state.range(1);
    Buffers b(bytes, frames, 1, 2, state.range(2) != 0);
    for (auto _ : state) {
        PlainReplicate(b.out, b.source.mData, bytes, frames);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

void RoutineArgs(benchmark::internal::Benchmark* b)
{
    // Gives 2 * 2 * 2 = 8 runs for each benchmark it is applied to.
    for (int format : {6, 2})
        for (int frames : {960, 4096})
            for (int aligned : {1, 0})
                b->Args({format, frames, aligned});
}

BENCHMARK(BM_MixdownOurs)->Apply(RoutineArgs);
BENCHMARK(BM_MixdownLoop)->Apply(RoutineArgs);
BENCHMARK(BM_ReplicateOurs)->Apply(RoutineArgs);
BENCHMARK(BM_ReplicateLoop)->Apply(RoutineArgs);

// The value is irrelevant: the initialiser exists to register the pairs during static
// initialisation, before main runs.
const int kRoutinePairs = [] {
    // Static so that the character pointers handed to PontaroBenchPeer stay valid after the lambda
    // returns. A deque keeps its elements in place on push_back; with a vector, growth would
    // invalidate the references text and ours below.
    static std::deque<std::string> names;
    for (const char* op : {"Mixdown", "Replicate"})
        for (int format : {6, 2})
            for (int frames : {960, 4096})
                for (int aligned : {1, 0}) {
                    // Follows the argument order of RoutineArgs, so float, 960 frames, aligned
                    // becomes "/6/960/1".
                    const std::string args =
                        "/" + std::to_string(format) + "/" + std::to_string(frames) + "/" + std::to_string(aligned);
                    names.push_back(std::string(op) + (format == 6 ? " float, " : " 16-bit, ") +
                                    std::to_string(frames) + " frames, " + (aligned ? "aligned" : "unaligned") +
                                    " vs plain loop");
                    const std::string& text = names.back();
                    names.push_back("BM_" + std::string(op) + "Ours" + args);
                    const std::string& ours = names.back();
                    names.push_back("BM_" + std::string(op) + "Loop" + args);
                    PontaroBenchPeer(text.c_str(), ours.c_str(), names.back().c_str());
                }
    return 0;
}();

constexpr int kFrom = 44100;
constexpr int kTo = 48000;
constexpr int kChannels = 2;
// Five seconds at the source rate, which is 220500 frames.
constexpr Int64 kFrames = 5 * kFrom;

const std::vector<float>& Input()
{
    // Built once, on the first call, and then shared by every source object.
    static const std::vector<float> samples = [] {
        std::vector<float> s(kFrames * kChannels);
        for (Int64 i = 0; i < kFrames; ++i)
            for (int c = 0; c < kChannels; ++c)
                s[i * kChannels + c] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * (997.0 + 300 * c) * i / kFrom));
        return s;
    }();
    return samples;
}

class CMemorySource : public CSoundPullSocket {
public:
    CMemorySource() : CSoundPullSocket(CSoundTraits(6, kChannels, kFrom)) {}

protected:
    Int64 DoGetFrameCount() const override { return kFrames; }
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        // Clamps the read to what is left: at position 220000 a request for 4096 frames yields
        // 500. A position beyond the end yields 0 rather than a negative count.
        const Int64 n = std::max<Int64>(0, std::min(request.mRequested, kFrames - request.mPosition));
        std::memcpy(request.mBuffer.mData, Input().data() + request.mPosition * kChannels,
                    static_cast<size_t>(n * kChannels * 4));
        request.SetResult(0, n, false);
        return request.Finish();
    }
};

// Reads the socket's frames in 4096-frame pieces, as a consumer does.
void Drain(CSoundPullSocket& socket, std::vector<float>& out)
{
    CFramePointer frames;
    // Takes the frame layout from the socket being drained, so the same function serves the chain
    // and the bare converter.
    static_cast<CDataTraits&>(frames) = socket;
    frames.mData = out.data();
    const Int64 total = socket.GetFrameCount();
    // Every piece lands at the start of out, so the buffer needs room for only 4096 frames however
    // long the stream is. The last request is shortened to the remaining frames.
    for (Int64 p = 0; p < total; p += 4096) {
        CSocketReadRequest request(kSequential, std::min<Int64>(4096, total - p), frames);
        socket.Read(request);
    }
    benchmark::DoNotOptimize(out.data());
}

void BM_ChainOurs(benchmark::State& state)
{
    CSoundAdapterFactory::Install();
    std::vector<float> out(4096 * kChannels);
    for (auto _ : state) {
        // Draining uses up a sequential stream, so each iteration needs a fresh source and chain.
        // Their construction is therefore part of the measured time, here and in the bare run.
        CCountedPtr<CMemorySource> source(new CMemorySource());
        CCountedPtr<CSoundPullSocket> chain =
            source->CreateFormatAdapter(CSoundTraits(6, kChannels, kTo), CResamplingQuality{}, 4096);
        Drain(*chain, out);
    }
    // Counts source frames at 44.1 kHz, not output frames; both benchmarks use the same count, so
    // the ratio is unaffected.
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_ChainBare(benchmark::State& state)
{
    std::vector<float> out(4096 * kChannels);
    for (auto _ : state) {
        CCountedPtr<CMemorySource> source(new CMemorySource());
        // Uses the same target rate and default quality as the chain, but the window is named
        // explicitly here.
        CCountedPtr<CSampleRateConverter> bare(new CSampleRateConverter(
            CCountedPtr<CSoundPullSocket>(source.get()), kTo, CResamplingQuality{}, &BlackmanWindow, kSequential));
        Drain(*bare, out);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK(BM_ChainOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainBare)->Unit(benchmark::kMillisecond);
PONTARO_BENCH_PEER("44.1 to 48 kHz float stereo: CreateFormatAdapter chain vs bare converter", "BM_ChainOurs",
                   "BM_ChainBare");

} // namespace
