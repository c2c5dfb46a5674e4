#include "engine/buffers/KTAVMediaBuffer.h"
#include "engine/units/KTAVSink.h"
#include "engine/units/KTAVSource.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "engine/units/KTAVUnitOutputPin.h"

#include <benchmark/benchmark.h>

#include "BenchPeers.h"
#include "PlainBlockingQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

class BenchBuffer : public KTAVMediaBuffer {
public:
    static std::shared_ptr<BenchBuffer> Make()
    {
        return std::shared_ptr<BenchBuffer>(new BenchBuffer());
    }
    KTAVMediaType GetMediaType() const override { return KTAVMediaTypeVideo; }

private:
    BenchBuffer() : KTAVMediaBuffer("bench") {}
};

class BenchSource : public KTAVSource {
public:
    BenchSource() : KTAVSource("Source", nullptr, KTAVSourceCreationDescriptor{1, 1}, 1) {}
    bool HasVideo() const override { return true; }
    bool HasAudio() const override { return false; }
    KTAVResult Init() override
    {
        KTAVResult result = CreatePins(KTAVPinQueueModeNone, KTAVPinQueueModePassthrough);
        StoreUnitState(KTAVUnitStatePaused);
        return result;
    }
};

// Counts what its input pins deliver and keeps the engine time of the last
// arrival.
class BenchSink : public KTAVSink {
public:
    explicit BenchSink(KTAVPinQueueMode mode)
        : KTAVSink("Sink", nullptr, KTAVSinkCreationDescriptor{1, 0, false, false}, 1),
          mMode(mode)
    {
    }
    KTAVResult Init() override
    {
        KTAVResult result = CreateInputPins(mMode);
        StoreUnitState(KTAVUnitStatePaused);
        return result;
    }
    bool AcceptsVideo() override { return true; }
    bool AcceptsAudio() override { return false; }
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin>, int, KTAVMediaBufferPtr) override
    {
        mArrivedAt.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_release);
        mCount.fetch_add(1, std::memory_order_release);
        return KTAVResult::Ok;
    }
    int64_t Count() const { return mCount.load(std::memory_order_acquire); }
    int64_t ArrivedAt() const { return mArrivedAt.load(std::memory_order_acquire); }

private:
    const KTAVPinQueueMode mMode;
    std::atomic<int64_t> mCount{0};
    std::atomic<int64_t> mArrivedAt{0};
};

// One buffer written to a Passthrough output pin and carried, on the
// writer's thread, into the Passthrough input pins of 1 to 4 sinks (the
// argument); the peer, in turns: the sinks' receive method called directly,
// one virtual call each.
void BM_PassthroughDelivery(benchmark::State& state)
{
    auto source = std::make_shared<BenchSource>();
    source->Init();
    std::vector<std::shared_ptr<BenchSink>> sinks;
    std::vector<std::shared_ptr<BenchSink>> direct;
    for (int64_t i = 0; i < state.range(0); ++i) {
        sinks.push_back(std::make_shared<BenchSink>(KTAVPinQueueModePassthrough));
        sinks.back()->Init();
        source->ConnectOutputPin(0, sinks.back()->GetInputPin(0));
        direct.push_back(std::make_shared<BenchSink>(KTAVPinQueueModePassthrough));
        direct.back()->Init();
    }
    std::vector<KTAVSink*> receivers;
    for (auto& sink : direct)
        receivers.push_back(sink.get());
    KTAVMediaBufferPtr buffer = BenchBuffer::Make();
    PontaroBenchCallsInTurns(
        state, 10000, [&] { benchmark::DoNotOptimize(source->WriteBufferToOutputPin(0, buffer)); },
        [&] {
            for (KTAVSink* receiver : receivers) {
                benchmark::DoNotOptimize(receiver);
                benchmark::DoNotOptimize(receiver->InputMediaBufferReceived(nullptr, 0, buffer));
            }
        });
    for (auto& sink : sinks)
        sink->Deinit();
    for (auto& sink : direct)
        sink->Deinit();
    source->Deinit();
}
BENCHMARK(BM_PassthroughDelivery)->Arg(1)->Arg(4)->UseManualTime();

PONTARO_BENCH_PEER("passthrough delivery to 1 sink vs a direct virtual call", "BM_PassthroughDelivery/1/manual_time",
                   "BM_PassthroughDelivery/1/manual_time:peer");
PONTARO_BENCH_PEER("passthrough delivery to 4 sinks vs four direct virtual calls",
                   "BM_PassthroughDelivery/4/manual_time", "BM_PassthroughDelivery/4/manual_time:peer");

// Time from a write (`write` puts the buffer in) until `sink` has been handed
// it on another thread, one buffer at a time: the median over `writes`
// writes times their number, in seconds (a write whose worker waited for a core on a busy host
// does not weigh on it); each write's microseconds go into `latencies` when
// given.
template <class Write>
double WriteToArrival(BenchSink& sink, int writes, Write&& write, std::vector<double>* latencies)
{
    std::vector<double> turn;
    for (int i = 0; i < writes; ++i) {
        const int64_t before = sink.Count();
        const auto written = std::chrono::steady_clock::now();
        write();
        while (sink.Count() == before)
            std::this_thread::yield();
        const auto arrived = std::chrono::steady_clock::duration(sink.ArrivedAt());
        const double seconds = std::chrono::duration<double>(arrived - written.time_since_epoch()).count();
        if (latencies)
            latencies->push_back(seconds * 1e6);
        turn.push_back(seconds);
    }
    std::sort(turn.begin(), turn.end());
    return turn[turn.size() / 2] * static_cast<double>(turn.size());
}

// A write to a Threaded input pin until the pin's worker thread has handed
// the buffer to the unit; the peer, in turns of 200 writes: a blocking queue
// of mutex, condition and deque with one thread that hands each buffer to a
// sink. Our p50 and p99 are reported as counters (microseconds).
void BM_ThreadedPinLatency(benchmark::State& state)
{
    constexpr int kWrites = 200;
    auto sink = std::make_shared<BenchSink>(KTAVPinQueueModeThreaded);
    sink->Init();
    auto plainSink = std::make_shared<BenchSink>(KTAVPinQueueModePassthrough);
    plainSink->Init();
    PlainBlockingQueue<KTAVMediaBufferPtr> queue(30);
    std::thread worker([&] {
        while (KTAVMediaBufferPtr buffer = queue.Take())
            plainSink->InputMediaBufferReceived(nullptr, 0, buffer);
    });
    KTAVMediaBufferPtr buffer = BenchBuffer::Make();
    std::vector<double> latencies;
    {
        PontaroBenchTurns turns(state, kWrites);
        for (auto _ : state)
            turns.TurnTimedBy(
                [&] {
                    return WriteToArrival(*sink, kWrites, [&] { sink->WriteBufferToInputPin(0, buffer); }, &latencies);
                },
                [&] { return WriteToArrival(*plainSink, kWrites, [&] { queue.Put(buffer); }, nullptr); });
    }
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        state.counters["p50_us"] = latencies[latencies.size() / 2];
        state.counters["p99_us"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    }
    queue.Put(nullptr);
    worker.join();
    plainSink->Deinit();
    sink->Deinit();
}
BENCHMARK(BM_ThreadedPinLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

PONTARO_BENCH_PEER("threaded pin write-to-arrival vs mutex + condition + deque", "BM_ThreadedPinLatency/manual_time",
                   "BM_ThreadedPinLatency/manual_time:peer");

} // namespace
