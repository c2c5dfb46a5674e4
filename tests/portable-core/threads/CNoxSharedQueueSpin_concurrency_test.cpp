#include "portable-core/threads/CNoxSharedQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

// A taker that finds its list empty spins a moment for a put, then waits. A
// put may come during the spin, just after it, or long after: every buffer
// still arrives once and in order, and an empty list with a short time-out
// still gives null.

namespace {

TEST(CNoxSharedQueueSpin, PutsEarlyOrLateAfterTheTakerArrivesAreAllTakenInOrder)
{
    for (const auto pause : {std::chrono::microseconds(0), std::chrono::microseconds(2),
                             std::chrono::microseconds(40), std::chrono::microseconds(3000)}) {
        CNoxSharedQueue queue;
        queue.AddBuffer(sizeof(int));
        queue.AddBuffer(sizeof(int));
        constexpr int kItems = 60;
        std::thread producer([&] {
            const int64_t forever = -1;
            for (int i = 0; i < kItems; ++i) {
                CNoxSharedQueueBuffer* buffer = nullptr;
                while (buffer == nullptr)
                    buffer = queue.GetFreeBuffer(&forever);
                std::memcpy(buffer->GetData(), &i, sizeof i);
                std::this_thread::sleep_for(pause);
                queue.PutFilledBuffer(buffer);
            }
        });
        // A time-out long enough for any pause: a null is a wake-up without a buffer.
        const int64_t timeoutMs = 2000;
        for (int expected = 0; expected < kItems;) {
            CNoxSharedQueueBuffer* buffer = queue.GetFilledBuffer(&timeoutMs);
            if (buffer == nullptr)
                continue;
            int value = -1;
            std::memcpy(&value, buffer->GetData(), sizeof value);
            ASSERT_EQ(value, expected) << "pause " << pause.count() << " us";
            ++expected;
            queue.PutFreeBuffer(buffer);
        }
        producer.join();
        EXPECT_EQ(queue.GetFilledCount(), 0);
        EXPECT_EQ(queue.GetFreeCount(), 2);
    }
}

TEST(CNoxSharedQueueSpin, AnEmptyListGivesNullWhateverTheTimeOut)
{
    CNoxSharedQueue queue;
    for (const int64_t timeoutMs : {int64_t(0), int64_t(1), int64_t(20)}) {
        EXPECT_EQ(queue.GetFilledBuffer(&timeoutMs), nullptr) << timeoutMs;
        EXPECT_EQ(queue.GetFreeBuffer(&timeoutMs), nullptr) << timeoutMs;
    }
    EXPECT_EQ(queue.GetFilledBuffer(nullptr), nullptr);
}

} // namespace
