#include "engine/queues/KTAVThreadedBufferQueue.h"
#include "tests/engine/queues/QueueTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// A worker that finds its queue empty, and a blocking writer that finds it
// full, spin a moment for the other side before they wait. Whether the other
// side comes within the spin, just after it or long after, every buffer is
// delivered once and in order, and no writer runs out its time.

namespace {

using namespace queuetest;
using namespace std::chrono_literals;

struct Pace {
    std::chrono::microseconds writer;
    std::chrono::microseconds receiver;
    int limit;
};

TEST(ThreadedBufferQueueSpin, EveryBufferArrivesInOrderAtAnyPace)
{
    const Pace paces[] = {
        {0us, 0us, 4},       // both sides always ready
        {2us, 0us, 4},       // the worker finds the queue empty, briefly
        {50us, 0us, 4},      // ... for longer than a spin
        {0us, 3us, 4},       // the writer finds it full, briefly
        {0us, 200us, 2},     // ... for longer than a spin
        {3000us, 0us, 120},  // the worker goes to sleep between buffers
    };
    for (const Pace& pace : paces) {
        auto receiver = std::make_shared<RecordingReceiver>();
        if (pace.receiver.count() > 0)
            receiver->SetHook([&pace](const KTAVMediaBufferPtr&) { std::this_thread::sleep_for(pace.receiver); });
        KTAVThreadedBufferQueue queue("spin", KTAVThreadedBufferQueue::kThreaded | KTAVThreadedBufferQueue::kBlocking,
                                      pace.limit, 1 << 30);
        ASSERT_EQ(queue.Start(receiver).GetCode(), KTAVResult::Ok);
        constexpr int kBuffers = 60;
        for (int64_t t = 0; t < kBuffers; ++t) {
            ASSERT_EQ(queue.AddBuffer(TestVideoBuffer::Make(t)).GetCode(), KTAVResult::Ok);
            if (pace.writer.count() > 0)
                std::this_thread::sleep_for(pace.writer);
        }
        ASSERT_TRUE(receiver->WaitFor(kBuffers));
        const auto deliveries = receiver->Deliveries();
        ASSERT_EQ(deliveries.size(), size_t(kBuffers));
        for (size_t i = 0; i < deliveries.size(); ++i)
            ASSERT_EQ(deliveries[i].buffer->GetTimestamp().GetMicroseconds(), int64_t(i))
                << "writer " << pace.writer.count() << " us, receiver " << pace.receiver.count() << " us";
        EXPECT_EQ(queue.GetWriterTimeoutCount(), 0);
        queue.Stop();
    }
}

// A stop while the worker spins on an empty queue ends it as promptly as one
// while it sleeps.
TEST(ThreadedBufferQueueSpin, StopEndsAnIdleWorker)
{
    for (const auto idle : {0us, 1us, 100us, 5000us}) {
        auto receiver = std::make_shared<RecordingReceiver>();
        KTAVThreadedBufferQueue queue("spin stop", KTAVThreadedBufferQueue::kThreaded, 120, 1 << 30);
        ASSERT_EQ(queue.Start(receiver).GetCode(), KTAVResult::Ok);
        ASSERT_EQ(queue.AddBuffer(TestVideoBuffer::Make(1)).GetCode(), KTAVResult::Ok);
        ASSERT_TRUE(receiver->WaitFor(1));
        std::this_thread::sleep_for(idle);
        queue.Stop();
        EXPECT_EQ(receiver->Count(), 1u);
        EXPECT_EQ(queue.GetBufferCount(), 0);
    }
}

} // namespace
