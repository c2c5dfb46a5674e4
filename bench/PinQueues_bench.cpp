#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/manager/KTAVManager.h"
#include "engine/queues/KTAVMediaBufferDelegate.h"
#include "engine/queues/KTAVRingBuffer.h"
#include "engine/queues/KTAVThreadedBufferQueue.h"

#include <benchmark/benchmark.h>

#include "BenchPeers.h"
#include "PlainBlockingQueue.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kFrameBytes = 1920 * 1080 * 2;  // one 1080p YUY2 picture
constexpr int64_t kBlockBytes = 7680;             // 20 ms of 48 kHz stereo float
constexpr int kThreadedBlocking = 10;

void EnsureRamPool()
{
    if (!KTAVManager::GetInstance()->GetMemoryPoolRAM())
        KTAVManager::GetInstance()->CreateMemoryPoolRAM();
}

class BenchVideoBuffer : public KTAVVideoBuffer {
public:
    static std::shared_ptr<BenchVideoBuffer> Make(int64_t bytes)
    {
        std::shared_ptr<BenchVideoBuffer> buffer(new BenchVideoBuffer);
        buffer->AllocateRAM(bytes, nullptr, 0);
        return buffer;
    }

private:
    BenchVideoBuffer() : KTAVVideoBuffer("bench video") {}
};

class CountingReceiver : public KTAVMediaBufferDelegate {
public:
    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr&, const KTAVMediaBufferPtr& buffer) override
    {
        mBytes.fetch_add(buffer->GetDataSize(), std::memory_order_relaxed);
        mCount.fetch_add(1, std::memory_order_release);
        return KTAVResult::Ok;
    }
    std::string GetDelegateName() override { return "counting receiver"; }

    std::atomic<int64_t> mCount{0};
    std::atomic<int64_t> mBytes{0};
};

// The peer of the threaded queue: a blocking queue of mutex, condition and
// deque with one thread that delivers to the receiver.
class PlainDeliveryQueue {
public:
    PlainDeliveryQueue(size_t capacity, std::shared_ptr<KTAVMediaBufferDelegate> receiver)
        : mQueue(capacity),
          mReceiver(std::move(receiver)),
          mWorker([this] {
              while (KTAVMediaBufferPtr buffer = mQueue.Take())
                  mReceiver->ReceiveMediaBuffer(KTAVUnitPtr(), buffer);
          })
    {
    }
    ~PlainDeliveryQueue()
    {
        mQueue.Put(nullptr);
        mWorker.join();
    }
    void AddBuffer(KTAVMediaBufferPtr buffer) { mQueue.Put(std::move(buffer)); }

private:
    PlainBlockingQueue<KTAVMediaBufferPtr> mQueue;
    std::shared_ptr<KTAVMediaBufferDelegate> mReceiver;
    std::thread mWorker;
};

// Eight buffers of bytes each, handed out in turn.
std::vector<KTAVMediaBufferPtr> MakeFrames(int64_t bytes)
{
    std::vector<KTAVMediaBufferPtr> frames;
    for (int i = 0; i < 8; ++i)
        frames.push_back(BenchVideoBuffer::Make(bytes));
    return frames;
}

// Batches of state.range(0) buffers, each delivered before the next is
// added; the buffers sent.
template <typename Queue>
int64_t SendInBatches(benchmark::State& state, const std::vector<KTAVMediaBufferPtr>& frames, Queue& queue,
                      const CountingReceiver& receiver)
{
    const int batch = static_cast<int>(state.range(0));
    int64_t sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            KTAVMediaBufferPtr frame = frames[size_t(sent % int64_t(frames.size()))];
            frame->SetTimestamp(KTAVTimestamp(sent));
            queue.AddBuffer(std::move(frame));
            ++sent;
        }
        while (receiver.mCount.load(std::memory_order_acquire) < sent)
            std::this_thread::yield();
    }
    return sent;
}

// One buffer at a time, each timed from its add to its delivery; the
// buffers sent.
template <typename Queue>
int64_t TimeAddToDelivery(benchmark::State& state, const KTAVMediaBufferPtr& frame, Queue& queue,
                          const CountingReceiver& receiver)
{
    int64_t sent = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        queue.AddBuffer(frame);
        ++sent;
        while (receiver.mCount.load(std::memory_order_acquire) < sent)
            std::this_thread::yield();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return sent;
}

// 1080p buffers through a threaded blocking queue (so none are evicted):
// the writer adds a batch, the worker delivers it; buffers and bytes per second.
void BM_ThreadedQueue1080p(benchmark::State& state)
{
    EnsureRamPool();
    const std::vector<KTAVMediaBufferPtr> frames = MakeFrames(kFrameBytes);
    auto receiver = std::make_shared<CountingReceiver>();
    KTAVThreadedBufferQueue queue("bench", kThreadedBlocking, 120, 1 << 30);
    queue.SetMaxBufferCount(30);
    queue.Start(receiver);

    const int64_t sent = SendInBatches(state, frames, queue, *receiver);
    queue.Abort();
    queue.Stop();
    state.SetItemsProcessed(sent);
    state.SetBytesProcessed(receiver->mBytes.load());
    state.counters["buffers/s"] = benchmark::Counter(double(sent), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThreadedQueue1080p)->Arg(1)->Arg(30)->UseRealTime();

void BM_PlainQueue1080p(benchmark::State& state)
{
    EnsureRamPool();
    const std::vector<KTAVMediaBufferPtr> frames = MakeFrames(kFrameBytes);
    auto receiver = std::make_shared<CountingReceiver>();
    PlainDeliveryQueue queue(30, receiver);
    const int64_t sent = SendInBatches(state, frames, queue, *receiver);
    state.SetItemsProcessed(sent);
}
BENCHMARK(BM_PlainQueue1080p)->Arg(1)->Arg(30)->UseRealTime();

PONTARO_BENCH_PEER("threaded queue, 1080p buffers one at a time, vs mutex + condition + deque",
                   "BM_ThreadedQueue1080p/1/real_time", "BM_PlainQueue1080p/1/real_time");
PONTARO_BENCH_PEER("threaded queue, 1080p buffers in batches of 30, vs mutex + condition + deque",
                   "BM_ThreadedQueue1080p/30/real_time", "BM_PlainQueue1080p/30/real_time");

// One million buffer references through a threaded blocking queue of 30:
// one writer, the queue's worker delivering. Peers: a blocking queue of mutex,
// condition and deque with a thread that delivers, and a lock-free ring as the
// floor.
void BM_ThreadedBlockingQueueItems(benchmark::State& state)
{
    EnsureRamPool();
    const std::vector<KTAVMediaBufferPtr> frames = MakeFrames(64);
    auto receiver = std::make_shared<CountingReceiver>();
    KTAVThreadedBufferQueue queue("bench", kThreadedBlocking, 30, 1 << 30);
    queue.Start(receiver);
    const int64_t items = state.range(0);
    int64_t sent = 0;
    for (auto _ : state) {
        for (int64_t i = 0; i < items; ++i)
            queue.AddBuffer(frames[size_t(i & 7)]);
        sent += items;
        while (receiver->mCount.load(std::memory_order_acquire) < sent)
            std::this_thread::yield();
    }
    queue.Abort();
    queue.Stop();
    state.SetItemsProcessed(sent);
}
BENCHMARK(BM_ThreadedBlockingQueueItems)->Arg(1 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);

template <typename Queue>
void DeliverThroughPeer(benchmark::State& state)
{
    EnsureRamPool();
    const std::vector<KTAVMediaBufferPtr> frames = MakeFrames(64);
    auto receiver = std::make_shared<CountingReceiver>();
    const int64_t items = state.range(0);
    int64_t sent = 0;
    for (auto _ : state) {
        Queue queue(30);
        std::thread worker([&] {
            for (int64_t i = 0; i < items; ++i)
                receiver->ReceiveMediaBuffer(KTAVUnitPtr(), queue.Take());
        });
        for (int64_t i = 0; i < items; ++i)
            queue.Put(frames[size_t(i & 7)]);
        sent += items;
        worker.join();
    }
    state.SetItemsProcessed(sent);
}

void BM_PlainBlockingQueueItems(benchmark::State& state)
{
    DeliverThroughPeer<PlainBlockingQueue<KTAVMediaBufferPtr>>(state);
}
BENCHMARK(BM_PlainBlockingQueueItems)->Arg(1 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SpscRingItems(benchmark::State& state)
{
    DeliverThroughPeer<SpscRing<KTAVMediaBufferPtr>>(state);
}
BENCHMARK(BM_SpscRingItems)->Arg(1 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);

PONTARO_BENCH_PEER("threaded blocking queue, 1M items, vs mutex + condition + deque",
                   "BM_ThreadedBlockingQueueItems/1048576/real_time", "BM_PlainBlockingQueueItems/1048576/real_time");
PONTARO_BENCH_PEER("threaded blocking queue, 1M items, vs a lock-free SPSC ring (floor)",
                   "BM_ThreadedBlockingQueueItems/1048576/real_time", "BM_SpscRingItems/1048576/real_time");
PONTARO_BENCH_PEER("mutex + condition + deque, 1M items, vs a lock-free SPSC ring (floor)",
                   "BM_PlainBlockingQueueItems/1048576/real_time", "BM_SpscRingItems/1048576/real_time");

// The queue's shapes, each beside its peer in turns (both live for the whole
// run; each iteration times one turn of each, so that both see the same
// moment of a loaded machine). One writer (this thread) and one delivering
// thread; a turn adds its buffers and waits until all are delivered.
// range(0): 0 unbounded (a non-blocking queue whose limit is never
// reached), 1 blocking bounded at 1,024, 2 blocking at 30 (a pin's limit),
// with 4,096 references to small buffers a turn; 3 one 1080p buffer a turn,
// 4 30 1080p buffers a turn (limit 30). The peers have the same capacity.
constexpr int kThreaded = 2;

void BM_QueueShapeTurns(benchmark::State& state)
{
    EnsureRamPool();
    const int shape = static_cast<int>(state.range(0));
    const bool frames1080p = shape >= 3;
    const int limit = shape == 0 ? std::numeric_limits<int>::max() : shape == 1 ? 1024 : 30;
    const int perTurn = shape == 3 ? 1 : shape == 4 ? 30 : 4096;
    const std::vector<KTAVMediaBufferPtr> frames = MakeFrames(frames1080p ? kFrameBytes : 64);
    auto ourReceiver = std::make_shared<CountingReceiver>();
    auto peerReceiver = std::make_shared<CountingReceiver>();
    KTAVThreadedBufferQueue queue("bench", shape == 0 ? kThreaded : kThreadedBlocking, limit, 1 << 30);
    queue.Start(ourReceiver);
    PlainDeliveryQueue peer(static_cast<size_t>(limit), peerReceiver);
    int64_t ourSent = 0;
    int64_t peerSent = 0;
    auto send = [&](auto& q, CountingReceiver& receiver, int64_t& sent) {
        for (int i = 0; i < perTurn; ++i) {
            q.AddBuffer(frames[size_t(sent & 7)]);
            ++sent;
        }
        while (receiver.mCount.load(std::memory_order_acquire) < sent)
            std::this_thread::yield();
    };
    {
        PontaroBenchTurns turns(state, perTurn);
        for (auto _ : state)
            turns.Turn([&] { send(queue, *ourReceiver, ourSent); }, [&] { send(peer, *peerReceiver, peerSent); });
    }
    queue.Abort();
    queue.Stop();
    state.SetItemsProcessed(ourSent);
}
BENCHMARK(BM_QueueShapeTurns)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMicrosecond);

PONTARO_BENCH_PEER("threaded queue, unbounded, 4,096 small buffers a turn, vs mutex + condition + deque (turns)",
                   "BM_QueueShapeTurns/0/manual_time", "BM_QueueShapeTurns/0/manual_time:peer");
PONTARO_BENCH_PEER("threaded blocking queue bounded at 1,024, 4,096 small buffers a turn, vs mutex + condition + deque of 1,024 (turns)",
                   "BM_QueueShapeTurns/1/manual_time", "BM_QueueShapeTurns/1/manual_time:peer");
PONTARO_BENCH_PEER("threaded blocking queue bounded at 30, 4,096 small buffers a turn, vs mutex + condition + deque of 30 (turns)",
                   "BM_QueueShapeTurns/2/manual_time", "BM_QueueShapeTurns/2/manual_time:peer");
PONTARO_BENCH_PEER("threaded blocking queue, one 1080p buffer a turn, vs mutex + condition + deque (turns)",
                   "BM_QueueShapeTurns/3/manual_time", "BM_QueueShapeTurns/3/manual_time:peer");
PONTARO_BENCH_PEER("threaded blocking queue, 30 1080p buffers a turn, vs mutex + condition + deque (turns)",
                   "BM_QueueShapeTurns/4/manual_time", "BM_QueueShapeTurns/4/manual_time:peer");

// Add-to-delivery time of one buffer through an idle threaded queue.
void BM_ThreadedQueueAddToDelivery(benchmark::State& state)
{
    EnsureRamPool();
    auto frame = BenchVideoBuffer::Make(kFrameBytes);
    auto receiver = std::make_shared<CountingReceiver>();
    KTAVThreadedBufferQueue queue("latency", 2, 120, 1 << 30);
    queue.Start(receiver);
    const int64_t sent = TimeAddToDelivery(state, frame, queue, *receiver);
    queue.Stop();
    state.SetItemsProcessed(sent);
    state.SetBytesProcessed(sent * kFrameBytes);
}
BENCHMARK(BM_ThreadedQueueAddToDelivery)->UseManualTime();

void BM_PlainQueueAddToDelivery(benchmark::State& state)
{
    EnsureRamPool();
    auto frame = BenchVideoBuffer::Make(kFrameBytes);
    auto receiver = std::make_shared<CountingReceiver>();
    PlainDeliveryQueue queue(120, receiver);
    TimeAddToDelivery(state, frame, queue, *receiver);
}
BENCHMARK(BM_PlainQueueAddToDelivery)->UseManualTime();

PONTARO_BENCH_PEER("threaded queue add-to-delivery, idle worker, vs mutex + condition + deque",
                   "BM_ThreadedQueueAddToDelivery/manual_time", "BM_PlainQueueAddToDelivery/manual_time");

// 48 kHz stereo float through the 4 MiB ring as a capture pin runs it: one
// 20 ms buffer in, a drop to the consumer's clock and one 960-frame block out.
void BM_RingBuffer48kStereoFloat(benchmark::State& state)
{
    EnsureRamPool();
    const KTAVAudioFormat format(48000, 2, KTAVAudioSampleTypeFloat, 3);
    std::vector<uint8_t> samples(kBlockBytes, 0x11);
    KTAVRingBuffer ring("bench ring");
    ring.SetBufferSize(4194304);
    ring.Start();
    // Keep 100 ms buffered ahead of the consumer.
    int64_t written = 0;
    auto writeBlock = [&] {
        auto buffer = KTAVAudioBuffer::GetAudioBuffer("bench", kBlockBytes, format, samples.data(), kBlockBytes);
        buffer->SetTimestamp(KTAVTimestamp(written * 20000));
        buffer->SetDuration(KTAVDuration(20000));
        ring.AddBuffer(buffer);
        ++written;
    };
    for (int i = 0; i < 5; ++i)
        writeBlock();

    int64_t pulled = 0;
    for (auto _ : state) {
        writeBlock();
        ring.DropBuffersBefore(KTAVTimestamp(pulled * 20000));
        KTAVAudioBufferPtr block;
        ring.PullAudioBufferForDuration(KTAVTimestamp(pulled * 20000), &block, KTAVDuration(20000));
        benchmark::DoNotOptimize(block);
        ++pulled;
    }
    state.SetItemsProcessed(pulled);
    state.SetBytesProcessed(pulled * kBlockBytes);
    state.counters["buffers/s"] = benchmark::Counter(double(pulled), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RingBuffer48kStereoFloat);

// The floor of the ring: the same bytes copied in and out with memcpy.
void BM_MemcpyBlockInAndOut(benchmark::State& state)
{
    std::vector<uint8_t> samples(kBlockBytes, 0x11);
    std::vector<uint8_t> ring(4194304);
    std::vector<uint8_t> out(kBlockBytes);
    size_t at = 0;
    int64_t copied = 0;
    for (auto _ : state) {
        std::memcpy(ring.data() + at, samples.data(), kBlockBytes);
        std::memcpy(out.data(), ring.data() + at, kBlockBytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        at = (at + kBlockBytes) % (ring.size() - kBlockBytes);
        ++copied;
    }
    state.SetItemsProcessed(copied);
}
BENCHMARK(BM_MemcpyBlockInAndOut);

PONTARO_BENCH_PEER("media ring, 20 ms float stereo in and out, vs memcpy of the same bytes",
                   "BM_RingBuffer48kStereoFloat", "BM_MemcpyBlockInAndOut");

} // namespace
