#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/manager/KTAVManager.h"
#include "engine/queues/KTAVMediaBufferDelegate.h"
#include "engine/queues/KTAVRingBuffer.h"
#include "engine/queues/KTAVThreadedBufferQueue.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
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

// 1080p buffers through a threaded blocking queue (so none are evicted):
// the writer adds a batch, the worker delivers it; buffers and bytes per second.
void BM_ThreadedQueue1080p(benchmark::State& state)
{
    EnsureRamPool();
    std::vector<KTAVMediaBufferPtr> frames;
    for (int i = 0; i < 8; ++i)
        frames.push_back(BenchVideoBuffer::Make(kFrameBytes));
    auto receiver = std::make_shared<CountingReceiver>();
    KTAVThreadedBufferQueue queue("bench", kThreadedBlocking, 120, 1 << 30);
    queue.SetMaxBufferCount(30);
    queue.Start(receiver);

    const int batch = static_cast<int>(state.range(0));
    int64_t sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            KTAVMediaBufferPtr frame = frames[size_t(sent % int64_t(frames.size()))];
            frame->SetTimestamp(KTAVTimestamp(sent));
            queue.AddBuffer(std::move(frame));
            ++sent;
        }
        while (receiver->mCount.load(std::memory_order_acquire) < sent)
            std::this_thread::yield();
    }
    queue.Abort();
    queue.Stop();
    state.SetItemsProcessed(sent);
    state.SetBytesProcessed(receiver->mBytes.load());
    state.counters["buffers/s"] = benchmark::Counter(double(sent), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThreadedQueue1080p)->Arg(1)->Arg(30)->UseRealTime();

// Add-to-delivery time of one buffer through an idle threaded queue.
void BM_ThreadedQueueAddToDelivery(benchmark::State& state)
{
    EnsureRamPool();
    auto frame = BenchVideoBuffer::Make(kFrameBytes);
    auto receiver = std::make_shared<CountingReceiver>();
    KTAVThreadedBufferQueue queue("latency", 2, 120, 1 << 30);
    queue.Start(receiver);
    int64_t sent = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        queue.AddBuffer(frame);
        ++sent;
        while (receiver->mCount.load(std::memory_order_acquire) < sent)
            std::this_thread::yield();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    queue.Stop();
    state.SetItemsProcessed(sent);
    state.SetBytesProcessed(sent * kFrameBytes);
}
BENCHMARK(BM_ThreadedQueueAddToDelivery)->UseManualTime();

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

} // namespace
