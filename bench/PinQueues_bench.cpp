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
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kFrameBytes = 1920 * 1080 * 2;  // one 1080p YUY2 picture
constexpr int64_t kBlockBytes = 7680;             // 20 ms of 48 kHz stereo float
constexpr int kThreadedBlocking = 10;
constexpr int kThreaded = 2;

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

PONTARO_BENCH_PEER("threaded blocking queue, 1M items, vs a lock-free SPSC ring (floor)",
                   "BM_ThreadedBlockingQueueItems/1048576/real_time", "BM_SpscRingItems/1048576/real_time");
PONTARO_BENCH_PEER("mutex + condition + deque, 1M items, vs a lock-free SPSC ring (floor)",
                   "BM_PlainBlockingQueueItems/1048576/real_time", "BM_SpscRingItems/1048576/real_time");

// The queue's shapes, each beside its peer in turns (both live for the whole
// run; each iteration times one turn of each, so that both see the same
// moment of a loaded machine). A turn adds its buffers and waits until all
// are delivered by the queue's thread. The peers have the same capacity.
struct QueueShape {
    bool blocking;
    int limit;           // the queue's limit and the peer's capacity
    int perTurn;         // buffer references added a turn, by all writers
    bool frames1080p;    // 1080p buffers, else 64-byte ones
    int writers;         // 1: this thread; more: that many writer threads
};

constexpr int kUnbounded = std::numeric_limits<int>::max();
constexpr int kMillion = 1 << 20;
constexpr QueueShape kQueueShapes[] = {
    {false, kUnbounded, 4096, false, 1},  // 0 unbounded, small buffers
    {true, 1024, 4096, false, 1},         // 1 blocking at 1,024
    {true, 30, 4096, false, 1},           // 2 blocking at 30 (a pin's limit)
    {true, 30, 1, true, 1},               // 3 one 1080p buffer a turn
    {true, 30, 30, true, 1},              // 4 30 1080p buffers a turn
    {false, 120, 1, true, 1},             // 5 one 1080p buffer a turn, not blocking (an idle worker)
    {false, kUnbounded, kMillion, false, 1},  // 6 2^20 shared pointers, unbounded
    {true, 1024, kMillion, false, 1},     // 7 2^20 shared pointers, blocking at 1,024
    {true, 30, kMillion, false, 1},       // 8 2^20 shared pointers, blocking at 30
    {false, kUnbounded, 4096, false, 4},  // 9 four writers, unbounded
    {true, 1024, 4096, false, 4},         // 10 four writers, blocking at 1,024
    {true, 30, 4096, false, 4},           // 11 four writers, blocking at 30
};

// Writer threads that, each turn, add their share of a turn's buffers to the
// queue the turn names; the same threads serve both sides.
class WriterGang {
public:
    explicit WriterGang(int writers)
    {
        for (int w = 0; w < writers; ++w)
            mThreads.emplace_back([this, w, writers] { Run(w, writers); });
    }
    ~WriterGang()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mQuit = true;
            ++mTurn;
        }
        mGo.notify_all();
        for (std::thread& thread : mThreads)
            thread.join();
    }
    // Has every writer add its share of count buffers through add(i); returns
    // when all are added.
    void Add(int count, std::function<void(int)> add)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mAdd = std::move(add);
            mCount = count;
            mDone = 0;
            ++mTurn;
        }
        mGo.notify_all();
        std::unique_lock<std::mutex> lock(mMutex);
        mFinished.wait(lock, [this] { return mDone == int(mThreads.size()); });
    }

private:
    void Run(int w, int writers)
    {
        uint64_t seen = 0;
        for (;;) {
            std::function<void(int)> add;
            int count = 0;
            {
                std::unique_lock<std::mutex> lock(mMutex);
                mGo.wait(lock, [&] { return mTurn != seen; });
                seen = mTurn;
                if (mQuit)
                    return;
                add = mAdd;
                count = mCount;
            }
            for (int i = w; i < count; i += writers)
                add(i);
            {
                std::lock_guard<std::mutex> lock(mMutex);
                ++mDone;
            }
            mFinished.notify_one();
        }
    }

    std::mutex mMutex;
    std::condition_variable mGo;
    std::condition_variable mFinished;
    std::function<void(int)> mAdd;
    int mCount = 0;
    int mDone = 0;
    uint64_t mTurn = 0;
    bool mQuit = false;
    std::vector<std::thread> mThreads;
};

void BM_QueueShapeTurns(benchmark::State& state)
{
    EnsureRamPool();
    const QueueShape& shape = kQueueShapes[state.range(0)];
    const std::vector<KTAVMediaBufferPtr> frames = MakeFrames(shape.frames1080p ? kFrameBytes : 64);
    auto ourReceiver = std::make_shared<CountingReceiver>();
    auto peerReceiver = std::make_shared<CountingReceiver>();
    KTAVThreadedBufferQueue queue("bench", shape.blocking ? kThreadedBlocking : kThreaded, shape.limit, 1 << 30);
    queue.Start(ourReceiver);
    PlainDeliveryQueue peer(static_cast<size_t>(shape.limit), peerReceiver);
    std::unique_ptr<WriterGang> gang = shape.writers > 1 ? std::make_unique<WriterGang>(shape.writers) : nullptr;
    int64_t ourSent = 0;
    int64_t peerSent = 0;
    auto send = [&](auto& q, CountingReceiver& receiver, int64_t& sent) {
        if (gang) {
            gang->Add(shape.perTurn, [&](int i) { q.AddBuffer(frames[size_t(i & 7)]); });
            sent += shape.perTurn;
        } else {
            for (int i = 0; i < shape.perTurn; ++i) {
                q.AddBuffer(frames[size_t(sent & 7)]);
                ++sent;
            }
        }
        while (receiver.mCount.load(std::memory_order_acquire) < sent)
            std::this_thread::yield();
    };
    {
        PontaroBenchTurns turns(state, shape.perTurn);
        for (auto _ : state)
            turns.Turn([&] { send(queue, *ourReceiver, ourSent); }, [&] { send(peer, *peerReceiver, peerSent); });
    }
    queue.Abort();
    queue.Stop();
    state.SetItemsProcessed(ourSent);
}
BENCHMARK(BM_QueueShapeTurns)->DenseRange(0, 5)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueueShapeTurns)->DenseRange(6, 8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueueShapeTurns)->DenseRange(9, 11)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A worker's whole life, as a unit's input pin has it from start to stop: the
// queue made and started, one small buffer delivered, the queue stopped and
// gone; the peer's thread made, handed the buffer, and joined.
void BM_QueueWorkerLifeTurns(benchmark::State& state)
{
    EnsureRamPool();
    const std::vector<KTAVMediaBufferPtr> frames = MakeFrames(64);
    auto ourReceiver = std::make_shared<CountingReceiver>();
    auto peerReceiver = std::make_shared<CountingReceiver>();
    int64_t ourSent = 0;
    int64_t peerSent = 0;
    auto delivered = [](CountingReceiver& receiver, int64_t sent) {
        while (receiver.mCount.load(std::memory_order_acquire) < sent)
            std::this_thread::yield();
    };
    {
        PontaroBenchTurns turns(state, 1);
        for (auto _ : state)
            turns.Turn(
                [&] {
                    KTAVThreadedBufferQueue queue("bench", kThreaded, 120, 1 << 30);
                    queue.Start(ourReceiver);
                    queue.AddBuffer(frames[0]);
                    delivered(*ourReceiver, ++ourSent);
                    queue.Stop();
                },
                [&] {
                    PlainDeliveryQueue peer(120, peerReceiver);
                    peer.AddBuffer(frames[0]);
                    delivered(*peerReceiver, ++peerSent);
                });
    }
    state.SetItemsProcessed(ourSent);
}
BENCHMARK(BM_QueueWorkerLifeTurns)->UseManualTime()->Unit(benchmark::kMicrosecond);

PONTARO_BENCH_PEER("threaded queue's worker started, given one buffer and stopped, vs a thread of mutex + condition + deque made and joined (turns)",
                   "BM_QueueWorkerLifeTurns/manual_time", "BM_QueueWorkerLifeTurns/manual_time:peer");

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
PONTARO_BENCH_PEER("threaded queue, one 1080p buffer a turn to an idle worker, vs mutex + condition + deque (turns)",
                   "BM_QueueShapeTurns/5/manual_time", "BM_QueueShapeTurns/5/manual_time:peer");
PONTARO_BENCH_PEER("threaded queue, unbounded, 2^20 shared pointers a turn, vs mutex + condition + deque (turns)",
                   "BM_QueueShapeTurns/6/manual_time", "BM_QueueShapeTurns/6/manual_time:peer");
PONTARO_BENCH_PEER("threaded blocking queue bounded at 1,024, 2^20 shared pointers a turn, vs mutex + condition + deque of 1,024 (turns)",
                   "BM_QueueShapeTurns/7/manual_time", "BM_QueueShapeTurns/7/manual_time:peer");
PONTARO_BENCH_PEER("threaded blocking queue bounded at 30, 2^20 shared pointers a turn, vs mutex + condition + deque of 30 (turns)",
                   "BM_QueueShapeTurns/8/manual_time", "BM_QueueShapeTurns/8/manual_time:peer");
PONTARO_BENCH_PEER("threaded queue, unbounded, 4 writers, 4,096 small buffers a turn, vs mutex + condition + deque (turns)",
                   "BM_QueueShapeTurns/9/manual_time", "BM_QueueShapeTurns/9/manual_time:peer");
PONTARO_BENCH_PEER("threaded blocking queue bounded at 1,024, 4 writers, 4,096 small buffers a turn, vs mutex + condition + deque of 1,024 (turns)",
                   "BM_QueueShapeTurns/10/manual_time", "BM_QueueShapeTurns/10/manual_time:peer");
PONTARO_BENCH_PEER("threaded blocking queue bounded at 30, 4 writers, 4,096 small buffers a turn, vs mutex + condition + deque of 30 (turns)",
                   "BM_QueueShapeTurns/11/manual_time", "BM_QueueShapeTurns/11/manual_time:peer");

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
