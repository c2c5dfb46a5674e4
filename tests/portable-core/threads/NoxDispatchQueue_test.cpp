/*
 * Posts tasks to a queue with no workers, as temporaries and as a named const function, and checks
 * after its destruction that none ran.
 */
#include "portable-core/threads/NoxDispatchQueue.h"

#include <gtest/gtest.h>

TEST(NoxDispatchQueue, WithoutWorkersAcceptsPostsAndNeverRunsThem)
{
    bool ran = false;
    {
        NoxDispatchQueue queue("idle", 0);
        EXPECT_EQ(queue.GetName(), "idle");
        for (int i = 0; i < 5; ++i)
            queue.dispatch_async([&ran] { ran = true; });
        const std::function<void()> copied = [&ran] { ran = true; };
        queue.dispatch_async(copied);
    }
    EXPECT_FALSE(ran);
}
