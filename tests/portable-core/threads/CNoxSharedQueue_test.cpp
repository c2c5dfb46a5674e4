#include "portable-core/threads/CNoxSharedQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

TEST(CNoxSharedQueue, BuffersCycleFromFreeToFilledAndBack)
{
    CNoxSharedQueue queue;
    queue.AddBuffer(16);
    queue.AddBuffer(32);
    EXPECT_EQ(queue.GetBufferCount(), 2);
    EXPECT_EQ(queue.GetFreeCount(), 2);
    EXPECT_EQ(queue.GetFilledCount(), 0);

    const int64_t noWait = 0;
    CNoxSharedQueueBuffer* first = queue.GetFreeBuffer(&noWait);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetCapacity(), 16) << "oldest first";
    EXPECT_EQ(first->GetUsedSize(), 0);
    ASSERT_NE(first->GetData(), nullptr);
    first->SetUsedSize(5);
    queue.PutFilledBuffer(first);
    CNoxSharedQueueBuffer* second = queue.GetFreeBuffer(&noWait);
    queue.PutFilledBuffer(second);
    EXPECT_EQ(queue.GetFreeCount(), 0);
    EXPECT_EQ(queue.GetFilledCount(), 2);

    std::vector<int> seen;
    queue.ForEachFilledBuffer(
        [](void* user, CNoxSharedQueueBuffer* buffer) {
            static_cast<std::vector<int>*>(user)->push_back(buffer->GetCapacity());
            return false; // stop after the oldest
        },
        &seen);
    EXPECT_EQ(seen, std::vector<int>{16});

    EXPECT_EQ(queue.GetFilledBuffer(&noWait), first);
    queue.PutFreeBuffer(first);
    EXPECT_EQ(queue.GetFreeCount(), 1);
    queue.Clear();
    EXPECT_EQ(queue.GetBufferCount(), 0);
    EXPECT_EQ(queue.GetFilledCount(), 0);
}

// The walk sees a copy: a callback that moves the buffers it is shown from
// list to list neither blocks nor breaks the walk.
TEST(CNoxSharedQueue, WalkCallbackMayTakeAndPutBuffers)
{
    CNoxSharedQueue queue;
    const int64_t noWait = 0;
    for (int i = 1; i <= 3; ++i) {
        queue.AddBuffer(8 * i);
        queue.PutFilledBuffer(queue.GetFreeBuffer(&noWait));
    }
    struct Walk {
        CNoxSharedQueue* queue;
        std::vector<int> seen;
    } walk{&queue, {}};
    queue.ForEachFilledBuffer(
        [](void* user, CNoxSharedQueueBuffer* buffer) {
            auto* w = static_cast<Walk*>(user);
            w->seen.push_back(buffer->GetCapacity());
            const int64_t none = 0;
            w->queue->PutFreeBuffer(w->queue->GetFilledBuffer(&none));
            return w->queue->GetFilledCount() >= 0;
        },
        &walk);
    EXPECT_EQ(walk.seen, (std::vector<int>{8, 16, 24}));
    EXPECT_EQ(queue.GetFilledCount(), 0);
    EXPECT_EQ(queue.GetFreeCount(), 3);
}

TEST(CNoxSharedQueue, EmptyListsGiveNullWithOrWithoutAShortWait)
{
    CNoxSharedQueue queue;
    const int64_t noWait = 0;
    EXPECT_EQ(queue.GetFreeBuffer(&noWait), nullptr);
    EXPECT_EQ(queue.GetFilledBuffer(nullptr), nullptr);

    const int64_t fiftyMs = 50;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(queue.GetFreeBuffer(&fiftyMs), nullptr);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
    EXPECT_FALSE(queue.WaitFilled(0));
}

TEST(CNoxSharedQueueBuffer, UnusableSizesGiveAnEmptyBuffer)
{
    for (int size : {0, -1}) {
        CNoxSharedQueueBuffer buffer(size);
        EXPECT_EQ(buffer.GetData(), nullptr);
        EXPECT_EQ(buffer.GetCapacity(), 0);
    }
}
