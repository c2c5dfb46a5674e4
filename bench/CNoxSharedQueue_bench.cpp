// Round trips of buffers through the shared queue: a producer thread takes a
// free buffer, fills it and puts it on the filled list; the consumer takes it
// and gives it back as free. 8 buffers (a capture ring) and 1,024 (the lists
// bounded at 1,024) circulate. Peers: two blocking queues of mutex, condition
// and deque (free and filled) of the same capacity, and two lock-free rings
// as the floor.
#include "portable-core/threads/CNoxSharedQueue.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "BenchPeers.h"
#include "PlainBlockingQueue.h"

namespace {

constexpr int kBuffers = 8;
constexpr int kBufferBytes = 4096;
// An object rather than a literal, because GetFreeBuffer and GetFilledBuffer take the wait by
// address.
const int64_t kWaitForever = -1;

// Asks again whenever the queue answers with no buffer, so callers may use the result without a
// null check.
CNoxSharedQueueBuffer* TakeFree(CNoxSharedQueue& queue)
{
    CNoxSharedQueueBuffer* buffer = nullptr;
    while ((buffer = queue.GetFreeBuffer(&kWaitForever)) == nullptr) {
    }
    return buffer;
}

CNoxSharedQueueBuffer* TakeFilled(CNoxSharedQueue& queue)
{
    CNoxSharedQueueBuffer* buffer = nullptr;
    while ((buffer = queue.GetFilledBuffer(&kWaitForever)) == nullptr) {
    }
    return buffer;
}

// Starts a new producer thread in each iteration while the benchmark's own thread consumes, so the
// measured time includes one thread start and join, spread over range(0) items.
void SharedQueueRoundTrip(benchmark::State& state, int buffers)
{
    const int64_t items = state.range(0);
    CNoxSharedQueue queue;
    for (int i = 0; i < buffers; ++i)
        queue.AddBuffer(kBufferBytes);
    for (auto _ : state) {
        std::thread producer([&] {
            for (int64_t i = 0; i < items; ++i) {
                CNoxSharedQueueBuffer* buffer = TakeFree(queue);
                // The mask keeps the size within 0 to 4095, below kBufferBytes: item 5000 sets
                // 904.
                buffer->SetUsedSize(static_cast<int32_t>(i & 0xFFF));
                queue.PutFilledBuffer(buffer);
            }
        });
        // Adding up the sizes makes the consumer read each buffer; DoNotOptimize below keeps the
        // sum from being dropped as unused.
        int64_t sum = 0;
        for (int64_t i = 0; i < items; ++i) {
            CNoxSharedQueueBuffer* buffer = TakeFilled(queue);
            sum += buffer->GetUsedSize();
            queue.PutFreeBuffer(buffer);
        }
        // By now the consumer has taken and given back all items, so every buffer is free again
        // when the next iteration starts.
        producer.join();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * items);
}

void BM_SharedQueueRoundTrip(benchmark::State& state)
{
    SharedQueueRoundTrip(state, kBuffers);
}

// The same protocol over any pair of queues of buffer pointers.
template <typename Queue>
void RoundTrip(benchmark::State& state, int buffers = kBuffers)
{
    const int64_t items = state.range(0);
    std::vector<CNoxSharedQueueBuffer*> all;
    for (int i = 0; i < buffers; ++i)
        all.push_back(new CNoxSharedQueueBuffer(kBufferBytes));
    // Each queue has room for all the buffers, so a Put cannot find it full however the buffers
    // are divided between the two.
    Queue free(static_cast<size_t>(buffers));
    Queue filled(static_cast<size_t>(buffers));
    // This thread also returns buffers to free in the loop, so free has one putting thread and the
    // producer is its only taker; filled has the roles swapped. SpscRing depends on that, being
    // for a single producer and a single consumer.
    for (CNoxSharedQueueBuffer* buffer : all)
        free.Put(buffer);
    for (auto _ : state) {
        std::thread producer([&] {
            for (int64_t i = 0; i < items; ++i) {
                CNoxSharedQueueBuffer* buffer = free.Take();
                buffer->SetUsedSize(static_cast<int32_t>(i & 0xFFF));
                filled.Put(buffer);
            }
        });
        int64_t sum = 0;
        for (int64_t i = 0; i < items; ++i) {
            CNoxSharedQueueBuffer* buffer = filled.Take();
            sum += buffer->GetUsedSize();
            free.Put(buffer);
        }
        producer.join();
        benchmark::DoNotOptimize(sum);
    }
    for (CNoxSharedQueueBuffer* buffer : all)
        delete buffer;
    state.SetItemsProcessed(state.iterations() * items);
}

void BM_PlainQueuesRoundTrip(benchmark::State& state)
{
    RoundTrip<PlainBlockingQueue<CNoxSharedQueueBuffer*>>(state);
}

void BM_SpscRingsRoundTrip(benchmark::State& state)
{
    RoundTrip<SpscRing<CNoxSharedQueueBuffer*>>(state);
}

// 262,144 items, the number spelled out in the pair names at the end; changing it here means
// changing those too. With 8 buffers each one goes round 32,768 times on average.
constexpr int kItems = 1 << 18;
// Real time, because the CPU time of the benchmark's thread would leave out the producer's work.
// It also adds /real_time to the run names.
BENCHMARK(BM_SharedQueueRoundTrip)->Arg(kItems)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainQueuesRoundTrip)->Arg(kItems)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpscRingsRoundTrip)->Arg(kItems)->UseRealTime()->Unit(benchmark::kMillisecond);

// The shared queue beside two mutex + condition + deque queues in turns (each
// iteration one round trip of kItems on each, the first alternating), so
// that both see the same moment of a loaded machine. range(0): the buffers
// that circulate.
void BM_SharedQueueRoundTripTurns(benchmark::State& state)
{
    const int buffers = static_cast<int>(state.range(0));
    CNoxSharedQueue queue;
    for (int i = 0; i < buffers; ++i)
        queue.AddBuffer(kBufferBytes);
    std::vector<CNoxSharedQueueBuffer*> all;
    for (int i = 0; i < buffers; ++i)
        all.push_back(new CNoxSharedQueueBuffer(kBufferBytes));
    PlainBlockingQueue<CNoxSharedQueueBuffer*> free(static_cast<size_t>(buffers));
    PlainBlockingQueue<CNoxSharedQueueBuffer*> filled(static_cast<size_t>(buffers));
    for (CNoxSharedQueueBuffer* buffer : all)
        free.Put(buffer);
    // Ends with the producer joined and all buffers back in the free list, so any number of turns
    // can follow. Thread start and join count on both sides alike.
    auto ours = [&] {
        std::thread producer([&] {
            for (int64_t i = 0; i < kItems; ++i) {
                CNoxSharedQueueBuffer* buffer = TakeFree(queue);
                buffer->SetUsedSize(static_cast<int32_t>(i & 0xFFF));
                queue.PutFilledBuffer(buffer);
            }
        });
        int64_t sum = 0;
        for (int64_t i = 0; i < kItems; ++i) {
            CNoxSharedQueueBuffer* buffer = TakeFilled(queue);
            sum += buffer->GetUsedSize();
            queue.PutFreeBuffer(buffer);
        }
        producer.join();
        benchmark::DoNotOptimize(sum);
    };
    auto peer = [&] {
        std::thread producer([&] {
            for (int64_t i = 0; i < kItems; ++i) {
                CNoxSharedQueueBuffer* buffer = free.Take();
                buffer->SetUsedSize(static_cast<int32_t>(i & 0xFFF));
                filled.Put(buffer);
            }
        });
        int64_t sum = 0;
        for (int64_t i = 0; i < kItems; ++i) {
            CNoxSharedQueueBuffer* buffer = filled.Take();
            sum += buffer->GetUsedSize();
            free.Put(buffer);
        }
        producer.join();
        benchmark::DoNotOptimize(sum);
    };
    {
        PontaroBenchTurns turns(state, kItems);
        for (auto _ : state)
            turns.Turn(ours, peer);
    }
    for (CNoxSharedQueueBuffer* buffer : all)
        delete buffer;
    // Counts only our round trips, in keeping with the manual time, which is ours alone.
    state.SetItemsProcessed(state.iterations() * kItems);
}
// The argument is the number of buffers here, not of items as above, hence 8 and 1024 in the names
// below.
BENCHMARK(BM_SharedQueueRoundTripTurns)->Arg(kBuffers)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond);

PONTARO_BENCH_PEER("CNoxSharedQueue round trip vs two mutex + condition + deque (turns)",
                   "BM_SharedQueueRoundTripTurns/8/manual_time", "BM_SharedQueueRoundTripTurns/8/manual_time:peer");
PONTARO_BENCH_PEER("CNoxSharedQueue round trip, 1,024 buffers, vs two mutex + condition + deque of 1,024 (turns)",
                   "BM_SharedQueueRoundTripTurns/1024/manual_time", "BM_SharedQueueRoundTripTurns/1024/manual_time:peer");
PONTARO_BENCH_PEER("CNoxSharedQueue round trip vs two lock-free SPSC rings (floor)",
                   "BM_SharedQueueRoundTrip/262144/real_time", "BM_SpscRingsRoundTrip/262144/real_time");
// The plain queues stand in the place of ours, so this ratio shows their distance from the floor,
// to set beside the shared queue's.
PONTARO_BENCH_PEER("two mutex + condition + deque vs two lock-free SPSC rings (floor)",
                   "BM_PlainQueuesRoundTrip/262144/real_time", "BM_SpscRingsRoundTrip/262144/real_time");

} // namespace
