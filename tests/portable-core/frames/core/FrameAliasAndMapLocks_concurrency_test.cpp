/*
 * Races threads for a frame's two hold counters, one for aliasing and one for mapping, and checks
 * that conflicting requests wait, give up or are woken as their timeouts say. Typically one thread
 * holds the frame while another asks for a hold that cannot coexist with it. Where the wake-up
 * matters, the test waits until the other thread is registered as a waiter before it lets go. Once
 * the holds are gone the counters must read 0. Some tests run with two kinds of frame, because
 * frames with the base alias hooks take a shorter path through the same counters.
 */
#include "portable-core/frames/core/FrameAliasAndMapLocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "portable-core/frames/core/CAbstractFrame.h"
#include "tests/support/TestWaitUntil.h"
#include "tests/support/frames/CTestFrame.h"
#include "tests/support/frames/CTestFrameDevice.h"
#include "tests/support/frames/FrameTestSpecs.h"

namespace {

// Timeouts are in nanoseconds; 0 means do not wait, and -1 means wait without limit.
constexpr NoxRelativeTimeout kOneMs = 1000000;

class FrameLocksConcurrencyTest : public testing::Test {
protected:
    CCountedPtr<CTestFrameDevice> mDevice{new CTestFrameDevice};
    // The cast holds only because the test device builds CTestFrame objects. mFrame takes its own
    // reference before the temporary pointer from MakeFrame is destroyed. mDevice has to stand
    // first, since members are initialised in declaration order.
    CCountedPtr<CTestFrame> mFrame{static_cast<CTestFrame*>(mDevice->MakeFrame(MakeTestSpec()).get())};

    CAbstractFrameLockedPtr Shared()
    {
        AFResult code = 0;
        CAbstractFrameLockedPtr locked = mFrame->LockForAliasing(false, 0, CAbstractAliasingPars(), false, &code);
        EXPECT_EQ(code, 0);
        return locked;
    }

    // Maps through the map counter only, on top of a shared alias hold.
    AFResult MapOnSharedAlias(CAbstractFrameMappedLock& out, bool write, NoxRelativeTimeout timeout)
    {
        // Shared alias holds coexist, so two threads that come this way both get past the alias
        // counter and meet at the map counter. Map would stop the second one earlier, at the alias
        // counter.
        CAbstractFrameMapRequest request{Shared(), kFrameMapModeRead, CImageBufferSpec()};
        AFResult code = 0;
        LockFrameForMapping(out, write, &code, request, write, timeout);
        return code;
    }

    // Until another thread waits on the counter's semaphore.
    static void WaitForWaiter(CAbstractFrameHoldCounter& holds)
    {
        // A failed ASSERT returns from this helper only, and the calling test goes on. Waiting for
        // a registered waiter instead of a fixed time makes the release that follows a real
        // wake-up.
        ASSERT_TRUE(TestWaitUntil([&] { return holds.mSemaphore.GetWaiters() > 0; }));
    }
};

// Says where the two threads collide. kMap meets on the map counter under shared alias holds,
// while kMapCall goes through Map, whose exclusive alias hold moves the collision to the alias
// counter.
enum class Counter { kAlias, kMap, kMapCall };

struct PairCase {
    const char* name;
    Counter counter;
    NoxRelativeTimeout timeout;
    AFResult code;
};

class FramePairTest : public FrameLocksConcurrencyTest, public testing::WithParamInterface<PairCase> {};

// One thread holds the frame; another asks for a conflicting hold.
TEST_P(FramePairTest, ConflictingRequestWaitsAsItsTimeoutSays)
{
    const PairCase& c = GetParam();
    CAbstractFrameLockedPtr aliasHold;
    CAbstractFrameMappedLock mapHold;
    AFResult code = 0;
    switch (c.counter) {
        case Counter::kAlias:
            aliasHold = mFrame->LockForAliasing(true, 0, CAbstractAliasingPars(), false, &code);
            break;
        case Counter::kMap:
            code = MapOnSharedAlias(mapHold, true, 0);
            break;
        case Counter::kMapCall:
            // A mapping is exclusive even in read mode, so two read mappings conflict.
            mapHold = mFrame->Map(kFrameMapModeRead, 0, &code);
            break;
    }
    ASSERT_EQ(code, 0);
    // Two Map calls already collide on the alias counter, so only kMap watches the map counter.
    CAbstractFrameHoldCounter& holds = c.counter == Counter::kMap ? mFrame->GetMapHolds() : mFrame->GetAliasHolds();

    // Starts at 1 so that a thread which stored no answer cannot pass for success, which is 0.
    std::atomic<AFResult> answer{1};
    std::thread requester([&] {
        AFResult result = 0;
        switch (c.counter) {
            case Counter::kAlias: {
                // The hold lives only to the end of this block, so the requester has released it
                // before it stores its answer.
                CAbstractFrameLockedPtr locked =
                    mFrame->LockForAliasing(false, c.timeout, CAbstractAliasingPars(), false, &result);
                break;
            }
            case Counter::kMap: {
                CAbstractFrameMappedLock mapped;
                result = MapOnSharedAlias(mapped, false, c.timeout);
                break;
            }
            case Counter::kMapCall: {
                CAbstractFrameMappedLock mapped = mFrame->Map(kFrameMapModeRead, c.timeout, &result);
                break;
            }
        }
        answer = result;
    });
    // Only an unlimited request needs the release in order to finish. In the other cases the
    // holder stays until after the join, so the refusal comes from the timeout.
    if (c.timeout < 0) {
        WaitForWaiter(holds);
        aliasHold.Reset();
        ReleaseMappedFrameHolds(mapHold);
    }
    requester.join();
    EXPECT_EQ(answer.load(), c.code);
    // One of the two was not filled in this case, and after an unlimited request both are empty by
    // now. Releasing an empty one must leave the counters alone.
    aliasHold.Reset();
    ReleaseMappedFrameHolds(mapHold);
    EXPECT_EQ(mFrame->GetAliasCounter(), 0);
    EXPECT_EQ(mFrame->GetMapCounter(), 0);
    EXPECT_EQ(holds.mWaiters.load(), 0);
    EXPECT_EQ(mFrame->mMapCalls.load(), mFrame->mUnmapCalls.load());
}

// The pattern repeats for each kind of collision: 0 answers busy, 1 ms answers timed out, and -1
// succeeds after the release.
INSTANTIATE_TEST_SUITE_P(
    Cases, FramePairTest,
    testing::Values(PairCase{"alias_no_wait", Counter::kAlias, 0, kAFResultFrameLockBusy},
                    PairCase{"alias_1ms", Counter::kAlias, kOneMs, kAFResultFrameLockTimedOut},
                    PairCase{"alias_unlimited", Counter::kAlias, -1, 0},
                    PairCase{"map_no_wait", Counter::kMap, 0, kAFResultFrameLockBusy},
                    PairCase{"map_1ms", Counter::kMap, kOneMs, kAFResultFrameLockTimedOut},
                    PairCase{"map_unlimited", Counter::kMap, -1, 0},
                    PairCase{"map_call_no_wait", Counter::kMapCall, 0, kAFResultFrameLockBusy},
                    PairCase{"map_call_1ms", Counter::kMapCall, kOneMs, kAFResultFrameLockTimedOut},
                    PairCase{"map_call_unlimited", Counter::kMapCall, -1, 0}),
    [](const testing::TestParamInfo<PairCase>& info) { return info.param.name; });

// Frames with alias hooks of their own run them for every first hold and
// last release; frames with the base hooks skip them when idle, holds then
// going straight between free and held. Both must keep the protocol.
class FrameKindConcurrencyTest : public FrameLocksConcurrencyTest, public testing::WithParamInterface<bool> {
protected:
    // The frame made by the device has alias hooks of its own and serves the true case. For false
    // it is replaced by one whose last constructor argument turns them off.
    FrameKindConcurrencyTest()
    {
        if (!GetParam())
            mFrame = CCountedPtr<CTestFrame>(new CTestFrame(MakeTestSpec(), CAbstractFrameDevicePtr(mDevice.get()),
                                                            CAbstractFrameLockedPtr(), false));
    }
    bool OwnAliasHooks() const { return GetParam(); }
};

// Refused requests that take their added hold back race the holders'
// releases here: the counter must always come back to free.
TEST_P(FrameKindConcurrencyTest, EightThreadsShareHoldsAndTakeTurnsMapping)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 1000;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                AFResult code = 0;
                {
                    // These holds need a scope of their own. Map waits without limit for other
                    // alias holds to go, so a thread that still kept a shared hold would wait for
                    // itself.
                    CAbstractFrameLockedPtr shared =
                        mFrame->LockForAliasing(false, -1, CAbstractAliasingPars(), false, &code);
                    // The copy adds a hold without a new request, so each round gives back two
                    // shared holds.
                    CAbstractFrameLockedPtr copy = shared;
                    if (code != 0 || !copy)
                        ++failures;
                }
                CAbstractFrameMappedLock mapped = mFrame->Map(kFrameMapModeRead, -1, &code);
                if (code != 0 || !mapped || !mapped.mBuffer.mPlanes[0])
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(mFrame->GetAliasCounter(), 0);
    EXPECT_EQ(mFrame->GetMapCounter(), 0);
    // Mappings are exclusive, so no two can share a map call: 8 threads x 1000 rounds give exactly
    // 8000 maps and 8000 unmaps.
    EXPECT_EQ(mFrame->mMapCalls.load(), kThreads * kRounds);
    EXPECT_EQ(mFrame->mUnmapCalls.load(), kThreads * kRounds);
    if (OwnAliasHooks()) {
        // Each mapping is a first alias hold, which accounts for 8000 calls. Shared holds add a
        // number that depends on how they overlapped, hence only a lower bound.
        EXPECT_GE(mFrame->mFirstAliasCalls.load(), kThreads * kRounds);
        EXPECT_EQ(mFrame->mFirstAliasCalls.load(), mFrame->mLastAliasCalls.load());
        EXPECT_EQ(mFrame->mAliasHooks.mMost.load(), 1);
    }
    EXPECT_EQ(mFrame->mMapHooks.mMost.load(), 1);
}

// The reference the frame keeps for its alias holds must go exactly once,
// and a releaser must not touch the frame once another thread may have let
// it go: eight threads each own a reference and race their last hold's
// release against the release of their reference, on many frames. Half the
// last holds are write holds, so that releases free the frame while other
// threads wait for it and must be woken.
TEST_P(FrameKindConcurrencyTest, LastHoldsAndLastReferencesRaceWithoutLeakOrDoubleRelease)
{
    constexpr int kThreads = 8;
    constexpr int kFrames = 300;
    // Already includes the fixture's own frame, so the count must return to this value and not to
    // zero.
    const int live = CTestFrame::LiveCount();
    for (int f = 0; f < kFrames; ++f) {
        CCountedPtr<CTestFrame> frame(new CTestFrame(MakeTestSpec(), CAbstractFrameDevicePtr(mDevice.get()),
                                                     CAbstractFrameLockedPtr(), OwnAliasHooks()));
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The reference is copied into the lambda on the starting thread, so each thread owns
            // one before frame.reset below can run. Being mutable lets the thread give it up.
            threads.emplace_back([&failures, t, mine = frame] () mutable {
                AFResult code = 0;
                for (int i = 0; i < 4; ++i) {
                    // Threads 0 and 4 map while the other six take shared holds, so both
                    // directions compete for the frame.
                    if (t % 4 == 0) {
                        CAbstractFrameMappedLock mapped = mine->Map(kFrameMapModeRead, -1, &code);
                    } else {
                        CAbstractFrameLockedPtr shared =
                            mine->LockForAliasing(false, -1, CAbstractAliasingPars(), false, &code);
                    }
                    if (code != 0)
                        ++failures;
                }
                // Even-numbered threads, four of the eight, finish with a write hold.
                CAbstractFrameLockedPtr last =
                    mine->LockForAliasing(t % 2 == 0, -1, CAbstractAliasingPars(), false, &code);
                if (code != 0)
                    ++failures;
                // The reference goes before the hold, so from here on the hold alone may be what
                // keeps the frame alive, and mine can no longer be used.
                mine.reset();
                last.Reset();
            });
        }
        // Dropped without waiting for the threads, so the main thread's release joins the race
        // too.
        frame.reset();
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_EQ(failures.load(), 0);
        // Checked after every frame, so a mismatch stops the test at the frame that caused it.
        ASSERT_EQ(CTestFrame::LiveCount(), live) << "frame " << f;
    }
}

// A first holder whose hook fails must wake a request of the other
// direction that started waiting meanwhile, or it waits for ever.
TEST_F(FrameLocksConcurrencyTest, FailedFirstHoldWakesAnUnlimitedWaiter)
{
    // The closed gate keeps the writer inside its map hook until the reader is known to wait.
    // Without it the hook could fail before the reader had asked, and there would be nobody to
    // wake.
    mFrame->CloseGate();
    mFrame->mMapFailure = static_cast<AFResult>(0x80001234);
    // The writer uses up the single failure, so the reader's own map call succeeds.
    mFrame->mMapFailuresLeft = 1;
    std::atomic<AFResult> writerCode{1};
    std::thread writer([&] {
        CAbstractFrameMappedLock mapped;
        writerCode = MapOnSharedAlias(mapped, true, -1);
    });
    mFrame->WaitUntilBlocked();
    std::atomic<AFResult> readerCode{1};
    std::thread reader([&] {
        CAbstractFrameMappedLock mapped;
        readerCode = MapOnSharedAlias(mapped, false, -1);
    });
    WaitForWaiter(mFrame->GetMapHolds());
    mFrame->OpenGate();
    writer.join();
    reader.join();
    EXPECT_EQ(writerCode.load(), static_cast<AFResult>(0x80001234));
    EXPECT_EQ(readerCode.load(), 0);
    // The writer's failed call and the reader's successful one.
    EXPECT_EQ(mFrame->mMapCalls.load(), 2);
    EXPECT_EQ(mFrame->GetMapCounter(), 0);
}

// Wake-ups that do not free the frame do not stretch the waiter's time-out.
TEST_F(FrameLocksConcurrencyTest, RepeatedWakeUpsStillTimeOut)
{
    AFResult code = 0;
    // Kept to the end of the test, so the waiter cannot get the frame however often it is woken.
    CAbstractFrameLockedPtr write = mFrame->LockForAliasing(true, 0, CAbstractAliasingPars(), false, &code);
    std::atomic<bool> done{false};
    std::atomic<AFResult> answer{1};
    std::thread waiter([&] {
        AFResult result = 0;
        CAbstractFrameLockedPtr shared =
            mFrame->LockForAliasing(false, 5 * kOneMs, CAbstractAliasingPars(), false, &result);
        answer = result;
        done = true;
    });
    while (!done.load()) {
        // Signals keep arriving until the waiter gives up. If each wake-up started the 5 ms
        // afresh, this loop might never end.
        mFrame->GetAliasHolds().mSemaphore.Signal();
        std::this_thread::yield();
    }
    waiter.join();
    EXPECT_EQ(answer.load(), kAFResultFrameLockTimedOut);
    // -2 is the one write hold; the refused request has left nothing behind in the counter.
    EXPECT_EQ(mFrame->GetAliasCounter(), -2);
}

TEST_P(FrameKindConcurrencyTest, WriteReleaseWakesAWaitingReader)
{
    AFResult code = 0;
    CAbstractFrameLockedPtr write = mFrame->LockForAliasing(true, 0, CAbstractAliasingPars(), false, &code);
    std::atomic<AFResult> answer{1};
    std::thread reader([&] {
        AFResult result = 0;
        CAbstractFrameLockedPtr shared = mFrame->LockForAliasing(false, -1, CAbstractAliasingPars(), false, &result);
        answer = result;
    });
    WaitForWaiter(mFrame->GetAliasHolds());
    write.Reset();
    reader.join();
    EXPECT_EQ(answer.load(), 0);
    EXPECT_EQ(mFrame->GetAliasCounter(), 0);
    if (OwnAliasHooks()) {
        // One last release by the writer and one by the reader. The reader's came second, so the
        // recorded kind is not write. Frames with the base hooks may skip these calls, so nothing
        // is expected of them here.
        EXPECT_EQ(mFrame->mLastAliasCalls.load(), 2);
        EXPECT_TRUE(mFrame->mLastReleaseWrite.load() == false);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrameKindConcurrencyTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "own_alias_hooks" : "base_alias_hooks";
                         });

}  // namespace
