// The stream buffers beside their floors: a caching buffer filled and
// consumed in 4096-frame stereo float steps over a memory source, beside
// memcpy of the same frames (the bytes its compaction moves are reported);
// a converter input socket turning 4096 stereo 16-bit frames into float,
// beside the sample funnel called directly.
#include "BenchPeers.h"
#include "SocketBenchTraits.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "portable-core/sockets/buffers/CDataBuffer.h"
#include "portable-core/sockets/buffers/CDataCachingBuffer.h"
#include "portable-core/sockets/buffers/CSoundConverterInputSocket.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sound/CSampleFunnel.h"

namespace {

constexpr Int64 kStep = 4096;
constexpr int32_t kFrameSize = kStereoFloatFrameSize;
constexpr Int64 kSourceFrames = Int64{1} << 21;  // 16 MiB

// Each step looks at 6144 frames and consumes 4096, as a filter with a
// 2048-frame reach does, so the window keeps frames that compaction moves.
void BM_CachingBufferFillConsume(benchmark::State& state)
{
    CCountedPtr<CDataPullSocket> source(new CDataBuffer(StereoFloatTraits(), kSourceFrames, 0, CSidebandList(), 0, 0));
    auto cache = std::make_unique<CDataCachingBuffer>(source, 4 * kStep, kStep, 1, 0, 0);
    std::vector<float> sink(kStep * 2);
    Int64 frames = 0;
    for (auto _ : state) {
        if (cache->GetRemaining() < kStep + kStep / 2) {
            Int64 start = 0;
            cache->Seek(start);
        }
        Int64 count = kStep + kStep / 2;
        cache->Fill(count, false, true);
        std::memcpy(sink.data(), cache->GetFramePointer(0), kStep * kFrameSize);
        benchmark::DoNotOptimize(sink.data());
        cache->Consume(kStep);
        frames += kStep;
    }
    state.SetItemsProcessed(frames);
    state.counters["moved_bytes_per_step"] =
        static_cast<double>(cache->GetMovedFrames() * kFrameSize) / static_cast<double>(state.iterations());
}

// The floor: the same frames copied from memory into the reader's block.
void BM_MemcpyFrames(benchmark::State& state)
{
    std::vector<float> data(kSourceFrames * 2, 0.0f);
    std::vector<float> window(kStep * 2);
    std::vector<float> sink(kStep * 2);
    Int64 offset = 0;
    Int64 frames = 0;
    for (auto _ : state) {
        if (offset + kStep > kSourceFrames)
            offset = 0;
        std::memcpy(window.data(), data.data() + offset * 2, kStep * kFrameSize);
        std::memcpy(sink.data(), window.data(), kStep * kFrameSize);
        benchmark::DoNotOptimize(sink.data());
        offset += kStep;
        frames += kStep;
    }
    state.SetItemsProcessed(frames);
}

// Delivers its frames where they lie (the staging block keeps the last ones),
// so the run measures the converter socket and its funnel, not a source copy.
class CInPlaceSource : public CSoundPullSocket {
public:
    CInPlaceSource() : CSoundPullSocket(CSoundTraits(2, 2, 48000)) {}

protected:
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        request.SetResult(0, request.mRequested, false);
        return request.Finish();
    }
};

void BM_ConverterInputSocket(benchmark::State& state)
{
    CCountedPtr<CSoundPullSocket> source(new CInPlaceSource());
    CSoundConverterInputSocket socket(CCountedPtr<CSoundPullSocket>(source.get()), 6, nullptr, kStep);
    std::vector<float> out(kStep * 2);
    CFramePointer buffer;
    static_cast<CDataTraits&>(buffer) = socket;
    buffer.mData = out.data();
    for (auto _ : state) {
        CSocketReadRequest read(0, kStep, buffer);
        benchmark::DoNotOptimize(socket.Read(read));
    }
    state.SetItemsProcessed(state.iterations() * kStep);
}

void BM_BareFunnel(benchmark::State& state)
{
    auto funnel = CSampleFunnel::Create(2, 6, 2, nullptr);
    std::vector<int16_t> in(kStep * 2, 0);
    std::vector<float> out(kStep * 2);
    for (auto _ : state) {
        funnel->Convert(out.data(), in.data(), static_cast<int>(kStep * 2));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kStep);
}

}  // namespace

BENCHMARK(BM_CachingBufferFillConsume);
BENCHMARK(BM_MemcpyFrames);
BENCHMARK(BM_ConverterInputSocket);
BENCHMARK(BM_BareFunnel);

PONTARO_BENCH_PEER("caching buffer Fill/Consume, 4096 stereo float frames vs memcpy", "BM_CachingBufferFillConsume",
                   "BM_MemcpyFrames");
PONTARO_BENCH_PEER("converter input socket 16-bit to float, 4096 stereo frames vs bare funnel",
                   "BM_ConverterInputSocket", "BM_BareFunnel");
