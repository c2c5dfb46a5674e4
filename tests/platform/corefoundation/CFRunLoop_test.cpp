/*
 * Drives the run loop on a clock that moves only when a test advances it, so timers become due
 * without real waiting. Tests add timers or sources to the current loop, run it for zero seconds
 * to serve what is due, and compare the recorded order and the run's result. The loop belongs to
 * the thread and outlives a single test, so the fixture clears due timers before the clock is
 * switched back. Two further groups check constant UUIDs and string search.
 */
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFUUID.h"
#include "platform/corefoundation/testing/CFPlatformClockTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One millisecond in nanoseconds, the unit in which the manual clock is advanced.
constexpr uint64_t kMs = 1'000'000;

class CFRunLoopTest : public ::testing::Test {
protected:
    // The manual clock must be in place before a timer is made, because fire times are computed
    // from the current time.
    void SetUp() override { CFTestingUseManualClock(); }
    void TearDown() override
    {
        // Serves timers that are due but still queued while mFired exists. They hold a pointer to
        // it, and the loop would otherwise carry them into the next test.
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
        CFTestingUseSystemClock();
    }

    // A one-shot timer at now + ms that appends tag to mFired.
    void AddTimer(uint64_t ms, int tag, CFRunLoopMode mode = kCFRunLoopDefaultMode)
    {
        struct Context {
            std::vector<int>* fired;
            int tag;
        };
        // Lives on the heap because the timer outlasts this call. The release callback deletes it
        // when the timer lets go of its info.
        auto* context = new Context{&mFired, tag};
        CFRunLoopTimerContext timerContext;
        timerContext.info = context;
        timerContext.release = [](const void* info) { delete static_cast<const Context*>(info); };
        // The zero interval makes this a one-shot timer. 100 ms becomes 100 / 1000.0 = 0.1 seconds
        // after now.
        CFRunLoopTimerRef timer = CFRunLoopTimerCreate(
            kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + static_cast<double>(ms) / 1000.0, 0, 0, 0,
            [](CFRunLoopTimerRef, void* info) {
                auto* c = static_cast<Context*>(info);
                c->fired->push_back(c->tag);
            },
            &timerContext);
        CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, mode);
        // The run loop holds its own reference from here on, so the timer lives until it has
        // fired.
        CFRelease(timer);
    }

    std::vector<int> mFired;
};

TEST_F(CFRunLoopTest, TimersFireWhenTheManualClockReachesThemInTimeOrder)
{
    AddTimer(100, 2);
    AddTimer(50, 1);
    AddTimer(100, 3);
    // Timers are waiting but none is due, so the run times out; a mode with nothing in it would
    // report finished instead.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunTimedOut);
    EXPECT_TRUE(mFired.empty());
    // 99 ms is past the timer at 50 and one short of the two at 100, so just tag 1 fires. The next
    // single millisecond releases both others.
    CFTestingAdvanceClock(99 * kMs);
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    EXPECT_EQ(mFired, (std::vector<int>{1}));
    CFTestingAdvanceClock(1 * kMs);
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    // Same fire time: creation order.
    EXPECT_EQ(mFired, (std::vector<int>{1, 2, 3}));
    // One-shot timers are gone: nothing is left to serve.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunFinished);
}

TEST_F(CFRunLoopTest, AnEntryOfAnotherModeWaitsAndCommonModesRunEverywhere)
{
    AddTimer(0, 1, CFSTR("OtherMode"));
    // The common modes include the default mode, so this timer fires in the first run while the
    // one in OtherMode waits.
    AddTimer(0, 2, kCFRunLoopCommonModes);
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    EXPECT_EQ(mFired, (std::vector<int>{2}));
    CFRunLoopRunInMode(CFSTR("OtherMode"), 0, false);
    EXPECT_EQ(mFired, (std::vector<int>{2, 1}));
}

TEST_F(CFRunLoopTest, ASignalledSourcePerformsOnceAndNotAfterInvalidation)
{
    int performed = 0;
    CFRunLoopSourceContext context;
    // The source points at a local variable, so it must be out of the loop before the test
    // returns; the invalidation below sees to that.
    context.info = &performed;
    context.perform = [](void* info) { ++*static_cast<int*>(info); };
    CFRunLoopSourceRef source = CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &context);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    EXPECT_TRUE(CFRunLoopContainsSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode));

    // The source has not been signalled. Its presence keeps the mode from being empty, so the run
    // times out rather than finishes.
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true), kCFRunLoopRunTimedOut);
    CFRunLoopSourceSignal(source);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true), kCFRunLoopRunHandledSource);
    EXPECT_EQ(performed, 1);
    // Performing the source used up its signal, so another run leaves the count at 1.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    EXPECT_EQ(performed, 1);

    // The signal is still pending when the source is invalidated. Invalidation discards it and
    // takes the source out of the mode, which leaves nothing to run.
    CFRunLoopSourceSignal(source);
    CFRunLoopSourceInvalidate(source);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false), kCFRunLoopRunFinished);
    EXPECT_EQ(performed, 1);
    EXPECT_FALSE(CFRunLoopContainsSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode));
    CFRelease(source);
}

TEST_F(CFRunLoopTest, ARunNestedInACalloutFiresEachDueTimerOnce)
{
    // The first timer runs the loop again from its callout; neither it nor
    // the second, fired by the nested run, fires a second time.
    struct Nesting {
        std::vector<int>* fired;
    };
    Nesting nesting{&mFired};
    CFRunLoopTimerContext context;
    context.info = &nesting;
    CFRunLoopTimerRef outer = CFRunLoopTimerCreate(
        kCFAllocatorDefault, CFAbsoluteTimeGetCurrent(), 0, 0, 0,
        [](CFRunLoopTimerRef, void* info) {
            static_cast<Nesting*>(info)->fired->push_back(0);
            // This inner run serves the second timer while the first is still in its callout,
            // before the outer run gets to it.
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
        },
        &context);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), outer, kCFRunLoopDefaultMode);
    CFRelease(outer);
    // The manual clock has not moved, so both timers share a fire time and creation order puts the
    // outer one first.
    AddTimer(0, 1);
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    EXPECT_EQ(mFired, (std::vector<int>{0, 1}));
}

TEST_F(CFRunLoopTest, StopEndsTheNextRun)
{
    AddTimer(1000, 1);
    // No run is active yet: the stop is remembered, and the next run returns at once instead of
    // using its ten seconds.
    CFRunLoopStop(CFRunLoopGetCurrent());
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10, false), kCFRunLoopRunStopped);
    // Makes the unfired timer due, so that the run in TearDown fires and removes it while mFired
    // still exists.
    CFTestingAdvanceClock(1000 * kMs);
}

TEST(CFUUID, ConstantUUIDsAreOnePerValueAndPrintInUpperCase)
{
    CFUUIDRef a = CFUUIDGetConstantUUIDWithBytes(kCFAllocatorDefault, 0x9D, 0xC7, 0xB7, 0x80, 0x9E, 0xC0, 0x11, 0xD4,
                                                 0xA5, 0x4F, 0x00, 0x0A, 0x27, 0x05, 0x28, 0x61);
    CFUUIDRef b = CFUUIDCreateFromUUIDBytes(kCFAllocatorDefault, CFUUIDGetUUIDBytes(a));
    // Equal bytes yield the same object, so comparing pointers is enough.
    EXPECT_EQ(a, b);
    CFStringRef text = CFUUIDCreateString(kCFAllocatorDefault, a);
    char buffer[64];
    ASSERT_TRUE(CFStringGetCString(text, buffer, sizeof(buffer), kCFStringEncodingUTF8));
    EXPECT_STREQ(buffer, "9DC7B780-9EC0-11D4-A54F-000A27052861");
    CFRelease(text);
}

TEST(CFStringFind, CaseInsensitiveSearchFoldsASCIILetters)
{
    CFStringRef uid = CFSTR("BuiltInMicrophoneDevice");
    // "BuiltIn" takes positions 0 to 6, so the match starts at 7. The exact search below fails on
    // the capital M.
    EXPECT_EQ(CFStringFind(uid, CFSTR("microphone"), kCFCompareCaseInsensitive).location, 7);
    EXPECT_EQ(CFStringFind(uid, CFSTR("microphone"), 0).location, kCFNotFound);
    EXPECT_EQ(CFStringFind(uid, CFSTR(""), kCFCompareCaseInsensitive).location, kCFNotFound);
    EXPECT_EQ(CFStringFind(nullptr, CFSTR("a"), 0).location, kCFNotFound);
}

} // namespace
