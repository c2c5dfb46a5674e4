#include "portable-core/threads/CNoxSharedQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

TEST(CNoxSharedQueueConcurrency, ProducerAndConsumerPassEveryBufferInOrder)
{
    CNoxSharedQueue queue;
    for (int i = 0; i < 3; ++i)
        queue.AddBuffer(sizeof(int));
    constexpr int kItems = 2000;
    const int64_t forever = -1;

    std::thread producer([&] {
        for (int i = 0; i < kItems; ++i) {
            CNoxSharedQueueBuffer* buffer = nullptr;
            while (buffer == nullptr)
                buffer = queue.GetFreeBuffer(&forever);
            std::memcpy(buffer->GetData(), &i, sizeof i);
            buffer->SetUsedSize(sizeof i);
            queue.PutFilledBuffer(buffer);
        }
    });
    int expected = 0;
    while (expected < kItems) {
        CNoxSharedQueueBuffer* buffer = queue.GetFilledBuffer(&forever);
        if (buffer == nullptr)
            continue; // spurious wake-up
        int value = -1;
        std::memcpy(&value, buffer->GetData(), sizeof value);
        ASSERT_EQ(value, expected);
        ++expected;
        queue.PutFreeBuffer(buffer);
    }
    producer.join();
    EXPECT_EQ(queue.GetFreeCount() + queue.GetFilledCount(), 3);
}
