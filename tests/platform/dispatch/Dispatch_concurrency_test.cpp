/*
 * Checks that work handed over from other threads is carried out on the thread that runs the loop.
 * The first test submits main queue blocks from four threads and runs the main loop until the last
 * block stops it. The second signals a run loop source from another thread and records where its
 * callback ran. Both loop on an atomic counter, because one run of the loop may return before all
 * work is done.
 */
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/dispatch/Dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Work submitted from other threads runs on the main thread, which waits in
// its run loop until the work arrives.
TEST(DispatchMainQueueConcurrency, BlocksFromOtherThreadsWakeTheMainLoop)
{
    constexpr int kThreads = 4;
    constexpr int kBlocks = 50;
    std::atomic<int> ran{0};
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<bool> allOnMain{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // The delays cycle through 0, 1 and 2 ms, so blocks that are due at once mix with
            // blocks the loop has to wait for.
            for (int i = 0; i < kBlocks; ++i)
                dispatch_after(dispatch_time(DISPATCH_TIME_NOW, (i % 3) * NSEC_PER_MSEC), dispatch_get_main_queue(),
                               [&] {
                                   if (std::this_thread::get_id() != mainThread)
                                       allOnMain = false;
                                   // The increment yields the new total, so a single block, the
                                   // one that reaches 4 * 50 = 200, stops the loop.
                                   if (++ran == kThreads * kBlocks)
                                       CFRunLoopStop(CFRunLoopGetMain());
                               });
        });
    }
    while (ran.load() < kThreads * kBlocks)
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 60, false);
    for (auto& thread : threads)
        thread.join();
    // Take a stop that arrived after the last pass.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    EXPECT_EQ(ran.load(), kThreads * kBlocks);
    EXPECT_TRUE(allOnMain.load());
}

// A source signalled from another thread performs on the loop's thread.
TEST(CFRunLoopConcurrency, ASourceSignalledElsewhereRunsOnTheLoopThread)
{
    struct State {
        std::atomic<int> performed{0};
        std::thread::id thread;
        bool elsewhere = false;
    } state;
    state.thread = std::this_thread::get_id();
    CFRunLoopSourceContext context;
    context.info = &state;
    context.perform = [](void* info) {
        auto* s = static_cast<State*>(info);
        // Once a call has come from a wrong thread the flag stays true, whatever later calls do.
        s->elsewhere = s->elsewhere || std::this_thread::get_id() != s->thread;
        ++s->performed;
    };
    CFRunLoopSourceRef source = CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &context);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    std::thread signaller([source] { CFRunLoopSourceSignal(source); });
    // The last argument makes the run return after it has handled a source, so the counter is
    // looked at again at once and not after 60 seconds.
    while (state.performed.load() == 0)
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 60, true);
    signaller.join();
    EXPECT_FALSE(state.elsewhere);
    // The source's context points at the local state, so the source must leave the loop before
    // this function ends.
    CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    CFRelease(source);
}

} // namespace
