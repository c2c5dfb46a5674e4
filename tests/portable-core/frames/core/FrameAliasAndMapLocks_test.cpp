/*
 * Pins down the rules for holding a frame through its alias and map counters. A free counter reads
 * 0, n shared holds read n + 1, and n write holds read -(n + 1), so a write hold is -2 and its
 * copy makes it -3. A request either takes a hold or answers with a code, and the first hold and
 * last release can run hooks, which the test frame counts and logs. Further tests cover the
 * signals given to waiters, the order in which map and alias holds go, how holds keep a frame
 * alive, and the text form of timeouts.
 */
#include "portable-core/frames/core/FrameAliasAndMapLocks.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "portable-core/frames/core/CAbstractFrame.h"
#include "tests/support/frames/CTestFrame.h"
#include "tests/support/frames/CTestFrameDevice.h"
#include "tests/support/frames/FrameTestSpecs.h"

namespace {

// Tests let a hook return this and expect the same code from the request, so a hook's failure must
// reach the caller unchanged.
constexpr AFResult kHookFailure = static_cast<AFResult>(0x80001234);
constexpr NoxRelativeTimeout kOneMs = 1000000;

class FrameLocksTest : public testing::Test {
protected:
    CCountedPtr<CTestFrameDevice> mDevice{new CTestFrameDevice};
    CCountedPtr<CTestFrame> mFrame{static_cast<CTestFrame*>(mDevice->MakeFrame(MakeTestSpec()).get())};

    // The argument order differs from LockForAliasing: exclusive comes before the timeout here and
    // last there. The aliasing parameters are empty, so no user device takes part.
    CAbstractFrameLockedPtr Alias(bool write, bool exclusive, NoxRelativeTimeout timeout, AFResult* code)
    {
        return mFrame->LockForAliasing(write, timeout, CAbstractAliasingPars(), exclusive, code);
    }
};

enum class Holds { kNone, kOneShared, kTwoShared, kOneWrite };
// An exclusive shared request wants to be the only shared holder. It can take a free frame, but
// where others already share it the answer is a code of its own, not a time-out.
enum class Request { kShared, kExclusiveShared, kWrite };

// One row is a starting state, a request and what must follow. A firstHookFailure of 0 lets the
// hook succeed. counterAfter is read while the earlier holds, and the request's own if it got one,
// are still kept.
struct ProtocolCase {
    const char* name;
    Holds before;
    Request request;
    NoxRelativeTimeout timeout;
    AFResult firstHookFailure;
    AFResult code;
    int32_t counterAfter;
    int firstHookCalls;  // by the request
    int lastHookCalls;   // once every hold is gone
};

// In two_shared_join_unlimited, two holds put the counter at 3, the request makes it 4 without a
// first hook, and once all three are gone the last hook has run once. A refusal leaves the counter
// as it was: 2 for one shared hold, -2 for a write hold. A failing hook counts as one call and
// brings the counter back to 0; no last hook follows, because no hold was obtained.
const ProtocolCase kProtocolCases[] = {
    {"free_shared", Holds::kNone, Request::kShared, 0, 0, 0, 2, 1, 1},
    {"free_exclusive_shared", Holds::kNone, Request::kExclusiveShared, 0, 0, 0, 2, 1, 1},
    {"free_write", Holds::kNone, Request::kWrite, 0, 0, 0, -2, 1, 1},
    {"shared_joins_shared", Holds::kOneShared, Request::kShared, 0, 0, 0, 3, 0, 1},
    {"two_shared_join_unlimited", Holds::kTwoShared, Request::kShared, -1, 0, 0, 4, 0, 1},
    {"exclusive_shared_on_shared", Holds::kOneShared, Request::kExclusiveShared, kOneMs, 0, kAFResultFrameLockShared,
     2, 0, 1},
    {"write_on_shared_no_wait", Holds::kOneShared, Request::kWrite, 0, 0, kAFResultFrameLockBusy, 2, 0, 1},
    {"write_on_shared_times_out", Holds::kOneShared, Request::kWrite, kOneMs, 0, kAFResultFrameLockTimedOut, 2, 0,
     1},
    {"shared_on_write_no_wait", Holds::kOneWrite, Request::kShared, 0, 0, kAFResultFrameLockBusy, -2, 0, 1},
    {"shared_on_write_times_out", Holds::kOneWrite, Request::kShared, kOneMs, 0, kAFResultFrameLockTimedOut, -2, 0,
     1},
    {"write_on_write_no_wait", Holds::kOneWrite, Request::kWrite, 0, 0, kAFResultFrameLockBusy, -2, 0, 1},
    {"exclusive_shared_on_write", Holds::kOneWrite, Request::kExclusiveShared, 0, 0, kAFResultFrameLockBusy, -2, 0,
     1},
    {"failing_hook", Holds::kNone, Request::kShared, -1, kHookFailure, kHookFailure, 0, 1, 0},
    {"failing_hook_write", Holds::kNone, Request::kWrite, kOneMs, kHookFailure, kHookFailure, 0, 1, 0},
};

class FrameLockProtocolTest : public FrameLocksTest, public testing::WithParamInterface<ProtocolCase> {};

TEST_P(FrameLockProtocolTest, CodeCounterAndHooks)
{
    const ProtocolCase& c = GetParam();
    std::vector<CAbstractFrameLockedPtr> held;
    AFResult code = 0;
    const int sharedHolds = c.before == Holds::kOneShared ? 1 : c.before == Holds::kTwoShared ? 2 : 0;
    for (int i = 0; i < sharedHolds; ++i)
        held.push_back(Alias(false, false, 0, &code));
    if (c.before == Holds::kOneWrite)
        held.push_back(Alias(true, false, 0, &code));
    // The setup holds may have run the first hook already, so only calls beyond this reading
    // belong to the request.
    const int firstBefore = mFrame->mFirstAliasCalls.load();

    // Set after the setup, so it can hit only the request under test.
    mFrame->mFirstAliasFailure = c.firstHookFailure;
    // No row expects this value, so the check below proves that the code is written on success
    // too.
    code = 12345;
    CAbstractFrameLockedPtr locked = Alias(c.request == Request::kWrite, c.request == Request::kExclusiveShared,
                                           c.timeout, &code);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(locked.GetFrame() != nullptr, c.code == 0);
    EXPECT_EQ(mFrame->GetAliasCounter(), c.counterAfter);
    EXPECT_EQ(mFrame->mFirstAliasCalls.load() - firstBefore, c.firstHookCalls);

    locked.Reset();
    held.clear();
    EXPECT_EQ(mFrame->GetAliasCounter(), 0);
    // An absolute count is enough here, because the frame has not become free before this point.
    EXPECT_EQ(mFrame->mLastAliasCalls.load(), c.lastHookCalls);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameLockProtocolTest, testing::ValuesIn(kProtocolCases),
                         [](const testing::TestParamInfo<ProtocolCase>& info) { return info.param.name; });

// The timeout is unlimited, so a request that waited for a frame it does not have would hang here.
// The missing frame must be noticed before any waiting.
TEST_F(FrameLocksTest, RequestWithoutFrameAnswersNoFrameAtOnce)
{
    CAbstractFrameLockedPtr out;
    EXPECT_EQ(WaitAndLockFrameForAliasing(out, false, CAbstractFrameAliasRequest(), false, -1),
              kAFResultFrameLockNoFrame);
    CAbstractFrameMappedLock mapped;
    CAbstractFrameMapRequest request;
    EXPECT_EQ(WaitAndLockFrameForMapping(mapped, true, request, true, -1), kAFResultFrameLockNoFrame);
    EXPECT_FALSE(out);
    EXPECT_FALSE(mapped);
}

TEST_F(FrameLocksTest, SharedHoldsReleaseThroughTransitionToFree)
{
    AFResult code = 0;
    CAbstractFrameLockedPtr a = Alias(false, false, 0, &code);
    CAbstractFrameLockedPtr b = Alias(false, false, 0, &code);
    CAbstractFrameLockedPtr c = Alias(false, false, 0, &code);
    EXPECT_EQ(mFrame->GetAliasCounter(), 4);
    CAbstractAliasingPars pars;
    // The result tells whether this release freed the frame: false while others remain (4 to 3,
    // then 3 to 2), true for the last one, which alone runs the last hook.
    EXPECT_FALSE(ReleaseFrameAliasHold(a, false, pars));
    EXPECT_EQ(mFrame->GetAliasCounter(), 3);
    EXPECT_FALSE(ReleaseFrameAliasHold(b, false, pars));
    EXPECT_EQ(mFrame->GetAliasCounter(), 2);
    EXPECT_EQ(mFrame->mLastAliasCalls.load(), 0);
    EXPECT_TRUE(ReleaseFrameAliasHold(c, false, pars));
    EXPECT_EQ(mFrame->GetAliasCounter(), 0);
    EXPECT_EQ(mFrame->mLastAliasCalls.load(), 1);
    EXPECT_FALSE(mFrame->mLastReleaseWrite.load());
    // The holds are gone already; the pointers drop only their frames.
    a.Adopt(nullptr, false);
    b.Adopt(nullptr, false);
    c.Adopt(nullptr, false);
}

TEST_F(FrameLocksTest, CopiesOfLockedPointersOwnTheirOwnHolds)
{
    AFResult code = 0;
    CAbstractFrameLockedPtr write = Alias(true, false, 0, &code);
    {
        // Copying a write hold adds a second write hold, although a fresh write request would be
        // refused as busy. The counter goes from -2 to -3.
        CAbstractFrameLockedPtr copy = write;
        EXPECT_TRUE(copy.IsWrite());
        EXPECT_EQ(mFrame->GetAliasCounter(), -3);
    }
    EXPECT_EQ(mFrame->GetAliasCounter(), -2);
    // A move hands the hold over: the source is left empty and the counter does not change.
    CAbstractFrameLockedPtr moved = std::move(write);
    EXPECT_FALSE(write);
    EXPECT_EQ(mFrame->GetAliasCounter(), -2);
    moved.Reset();
    EXPECT_EQ(mFrame->GetAliasCounter(), 0);
    EXPECT_TRUE(mFrame->mLastReleaseWrite.load());
}

TEST_F(FrameLocksTest, MappedFrameHoldsBothAndReleasesMapFirst)
{
    AFResult code = 1;
    CAbstractFrameMappedLock mapped = mFrame->Map(kFrameMapModeRead, 0, &code);
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(mapped);
    EXPECT_NE(mapped.mBuffer.mPlanes[0], nullptr);
    // The mode asked for is read, yet both holds are write holds.
    EXPECT_TRUE(mapped.IsAliasWrite());
    EXPECT_TRUE(mapped.IsMapWrite());
    EXPECT_EQ(mFrame->GetAliasCounter(), -2);
    EXPECT_EQ(mFrame->GetMapCounter(), -2);
    EXPECT_EQ(mFrame->mMapCalls.load(), 1);

    // Mapped means exclusively held: nobody else may alias or map.
    EXPECT_EQ(Alias(false, false, 0, &code).GetFrame(), nullptr);
    EXPECT_EQ(code, kAFResultFrameLockBusy);
    EXPECT_FALSE(mFrame->Map(kFrameMapModeRead, 0, &code));
    EXPECT_EQ(code, kAFResultFrameLockBusy);

    ReleaseMappedFrameHolds(mapped);
    EXPECT_FALSE(mapped);
    // Unmapped while still alias-held.
    EXPECT_EQ(mFrame->HookLog(), "alias+ map unmap alias-");
    EXPECT_EQ(mFrame->mUnmapCalls.load(), 1);
    EXPECT_EQ(mFrame->GetMapCounter(), 0);
    EXPECT_EQ(mFrame->GetAliasCounter(), 0);

    // A second mapping maps again.
    CAbstractFrameMappedLock again = mFrame->Map(kFrameMapModeRead, 0, &code);
    EXPECT_EQ(code, 0);
    // The count rises to 2 because a released mapping is not kept for the next request.
    EXPECT_EQ(mFrame->mMapCalls.load(), 2);
}

// The holder's plain stores on the map counter are for a lone alias holder
// only: with a copy of its alias hold alive, the map hold goes the shared way.
TEST_F(FrameLocksTest, MappedLockWithACopiedAliasHoldStillUnmapsOnce)
{
    AFResult code = 1;
    CAbstractFrameMappedLock mapped = mFrame->Map(kFrameMapModeRead, 0, &code);
    ASSERT_EQ(code, 0);
    CAbstractFrameLockedPtr copy = mapped.mLocked;
    // -3 is the mapping's own alias hold plus the copy, so the mapping is no longer the lone alias
    // holder.
    EXPECT_EQ(mFrame->GetAliasCounter(), -3);
    ReleaseMappedFrameHolds(mapped);
    EXPECT_EQ(mFrame->GetMapCounter(), 0);
    // The mapping has given back its own alias hold and the copy's remains: the frame is unmapped
    // but still not free.
    EXPECT_EQ(mFrame->GetAliasCounter(), -2);
    EXPECT_EQ(mFrame->mUnmapCalls.load(), 1);
    copy.Reset();
    EXPECT_EQ(mFrame->GetAliasCounter(), 0);
    EXPECT_EQ(mFrame->HookLog(), "alias+ map unmap alias-");
}

// A frame with the base alias hooks: holds whose hooks have nothing to do
// go straight between free and held, and conflicts are answered as ever.
class BaseHookFrameLocksTest : public FrameLocksTest {
protected:
    // Replaces the device's frame with one whose last constructor argument, false, leaves it with
    // the base alias hooks.
    BaseHookFrameLocksTest()
    {
        mFrame = CCountedPtr<CTestFrame>(
            new CTestFrame(MakeTestSpec(), CAbstractFrameDevicePtr(mDevice.get()), CAbstractFrameLockedPtr(), false));
    }
};

TEST_F(BaseHookFrameLocksTest, HoldsKeepTheProtocol)
{
    AFResult code = 1;
    CAbstractFrameLockedPtr a = Alias(false, false, 0, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(mFrame->GetAliasCounter(), 2);
    CAbstractFrameLockedPtr b = Alias(false, false, 0, &code);
    EXPECT_EQ(mFrame->GetAliasCounter(), 3);
    // The conflict is with other shared holders, so the answer is shared and not busy, even with
    // timeout 0.
    EXPECT_FALSE(Alias(false, true, 0, &code));
    EXPECT_EQ(code, kAFResultFrameLockShared);
    EXPECT_FALSE(Alias(true, false, kOneMs, &code));
    EXPECT_EQ(code, kAFResultFrameLockTimedOut);
    // Both refusals left the two shared holds as they were.
    EXPECT_EQ(mFrame->GetAliasCounter(), 3);
    a.Reset();
    b.Reset();
    EXPECT_EQ(mFrame->GetAliasCounter(), 0);

    CAbstractFrameLockedPtr write = Alias(true, false, 0, &code);
    EXPECT_EQ(mFrame->GetAliasCounter(), -2);
    EXPECT_FALSE(Alias(false, false, 0, &code));
    EXPECT_EQ(code, kAFResultFrameLockBusy);
    EXPECT_FALSE(Alias(true, false, 0, &code));
    EXPECT_EQ(code, kAFResultFrameLockBusy);
    write.Reset();
    EXPECT_EQ(mFrame->GetAliasCounter(), 0);

    CAbstractFrameMappedLock mapped = mFrame->Map(kFrameMapModeRead, 0, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(mFrame->GetAliasCounter(), -2);
    EXPECT_EQ(mFrame->GetMapCounter(), -2);
    ReleaseMappedFrameHolds(mapped);
    EXPECT_EQ(mFrame->GetAliasCounter(), 0);
    EXPECT_EQ(mFrame->GetMapCounter(), 0);
    // Several alias holds came and went in this test, yet only the mapping is logged: no alias
    // hook ran for any of them.
    EXPECT_EQ(mFrame->HookLog(), "map unmap");
}

// Hooks that have work (a user device to synchronise with) still run.
TEST_F(BaseHookFrameLocksTest, WriteHoldForAUserDeviceRunsBothHooks)
{
    CCountedPtr<CTestFrameDevice> user(new CTestFrameDevice);
    // HoldsKeepTheProtocol passes empty parameters and sees no alias hook run. The user device
    // named here is what makes the difference.
    const CAbstractAliasingPars pars{CAbstractFrameDevicePtr(user.get())};
    AFResult code = 1;
    CAbstractFrameLockedPtr write = mFrame->LockForAliasing(true, 0, pars, false, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(mFrame->mFirstAliasCalls.load(), 1);
    // Reset is given no parameters, yet the last hook must run as well, so the release has to
    // follow the parameters the hold was taken with.
    write.Reset();
    EXPECT_EQ(mFrame->mLastAliasCalls.load(), 1);
    EXPECT_TRUE(mFrame->mLastReleaseWrite.load());
    EXPECT_EQ(mFrame->GetAliasCounter(), 0);
}

// Both frame kinds: one with alias hooks of its own, one whose mapping takes
// the one-step path of a frame with the base alias hooks.
class FrameKindLocksTest : public FrameLocksTest, public testing::WithParamInterface<bool> {
protected:
    FrameKindLocksTest()
    {
        if (!GetParam())
            mFrame = CCountedPtr<CTestFrame>(new CTestFrame(MakeTestSpec(), CAbstractFrameDevicePtr(mDevice.get()),
                                                            CAbstractFrameLockedPtr(), false));
    }
};

TEST_P(FrameKindLocksTest, FailingMapLeavesBothCountersFree)
{
    mFrame->mMapFailure = kHookFailure;
    AFResult code = 0;
    // By the time the map hook fails the frame is already held, so the failure must give back both
    // holds. The unlimited timeout plays no part, because the frame is free when asked for.
    CAbstractFrameMappedLock mapped = mFrame->Map(kFrameMapModeRead, -1, &code);
    EXPECT_EQ(code, kHookFailure);
    EXPECT_FALSE(mapped);
    EXPECT_EQ(mapped.mBuffer.mPlanes[0], nullptr);
    EXPECT_EQ(mFrame->GetMapCounter(), 0);
    EXPECT_EQ(mFrame->GetAliasCounter(), 0);
    // Nothing was mapped, so there is nothing to unmap.
    EXPECT_EQ(mFrame->mUnmapCalls.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrameKindLocksTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "own_alias_hooks" : "base_alias_hooks";
                         });

TEST_F(FrameLocksTest, ReleaseWithoutWaitersGivesNoSignal)
{
    AFResult code = 0;
    CAbstractFrameLockedPtr locked = Alias(true, false, 0, &code);
    locked.Reset();
    // A signal left over with nobody waiting would later wake a waiter for nothing.
    EXPECT_EQ(mFrame->GetAliasHolds().mSemaphore.GetCount(), 0);
}

// Releases do not pile up wake-ups: while one is pending, none is added,
// and the waiter that takes it up lets the next release signal again.
TEST_F(FrameLocksTest, ReleasesWhileAWakeUpIsPendingSignalOnce)
{
    CAbstractFrameHoldCounter& holds = mFrame->GetAliasHolds();
    AFResult code = 0;
    // Pretends that a request is waiting, since a release without waiters gives no signal. No
    // thread really sleeps, so the signal stays in the semaphore where it can be counted.
    holds.mWaiters.fetch_add(1);
    // The temporary hold dies at the end of each check, which makes three releases. The first one
    // signals; the other two find that wake-up still pending.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Alias(true, false, 0, &code));
    holds.mWaiters.fetch_sub(1);
    EXPECT_EQ(holds.mSemaphore.GetCount(), 1);

    // A waiting request on a held frame takes the wake-up, then times out.
    CAbstractFrameLockedPtr write = Alias(true, false, 0, &code);
    // The pending signal ends the first sleep early. The frame is still held, so the request goes
    // on waiting until its 1 ms is over, and the count has dropped from 1 to 0.
    EXPECT_FALSE(Alias(false, false, kOneMs, &code));
    EXPECT_EQ(code, kAFResultFrameLockTimedOut);
    EXPECT_EQ(holds.mSemaphore.GetCount(), 0);

    // The same pretence again. A count of 1 after this release shows that taking the signal
    // cleared the pending mark.
    holds.mWaiters.fetch_add(1);
    write.Reset();
    holds.mWaiters.fetch_sub(1);
    EXPECT_EQ(holds.mSemaphore.GetCount(), 1);
}

// The woken request's try ends its wait (here its first-hold hook fails):
// the wake-up it took is no longer pending, so the next release with a
// waiter signals again.
TEST_F(FrameLocksTest, AWokenRequestWhoseTryEndsItsWaitClearsTheWakeUp)
{
    CAbstractFrameHoldCounter& holds = mFrame->GetAliasHolds();
    AFResult code = 0;
    CAbstractFrameLockedPtr write = Alias(true, false, 0, &code);
    ASSERT_TRUE(write);
    AFResult waiterCode = 0;
    // The returned hold would be dropped at once; only the code matters. waiterCode is a plain
    // variable, so it may be read only after the join.
    std::thread waiter([&] { Alias(false, false, -1, &waiterCode); });
    while (holds.mSemaphore.GetWaiters() == 0)
        std::this_thread::yield();
    // Set between the waiter falling asleep and the release. The write hold has already run its
    // own first hook, so the failure can hit only the waiter's try.
    mFrame->mFirstAliasFailure = kHookFailure;
    write.Reset();
    waiter.join();
    EXPECT_EQ(waiterCode, kHookFailure);
    // With the mark still set, later releases would take a signal to be on its way and give none,
    // and a waiter could sleep on.
    EXPECT_EQ(holds.mWakePending.load(), 0);

    mFrame->mFirstAliasFailure = 0;
    write = Alias(true, false, 0, &code);
    ASSERT_TRUE(write);
    holds.mWaiters.fetch_add(1);
    write.Reset();
    holds.mWaiters.fetch_sub(1);
    EXPECT_EQ(holds.mSemaphore.GetCount(), 1);
}

// The frame's alias holds share one reference, which outlives them while
// others reference the frame. Steps: 's' a shared hold, 'w' a write hold,
// 'c' a copy of the newest hold, 'm' a mapping, 'r' the oldest hold or
// mapping goes, 'p' one more outside reference, 'q' that one goes, 'd' the
// first outside reference goes.
struct LifetimeCase {
    const char* name;
    const char* steps;
    size_t goneAfter;  // index of the step after which the frame is gone
};

// Steps count from 0. In "ssdrr", step 2 drops the outside reference and the holds' shared
// reference keeps the frame; step 3 drops the first hold and step 4 the second, and the frame goes
// with it, so goneAfter is 4. In "srsdr" the counter returns to 0 in between, and the new hold
// must keep the frame alive just as the first one did.
const LifetimeCase kLifetimeCases[] = {
    {"release_then_drop", "srd", 2},
    {"drop_while_held", "sdr", 2},
    {"two_holds_drop_between", "ssdrr", 4},
    {"write_copy_drop_while_held", "wcdrr", 4},
    {"hold_again_after_linger", "srsdr", 4},
    {"second_reference_outlives", "srpdq", 4},
    {"second_reference_goes_first", "spqrd", 4},
    {"mapping_dropped_while_mapped", "mdr", 2},
    {"mapping_then_shared", "mrsdr", 4},
};

// Each of the 9 step strings runs with both frame kinds, which makes 18 tests.
class FrameLifetimeTest : public testing::TestWithParam<std::tuple<LifetimeCase, bool>> {};

TEST_P(FrameLifetimeTest, FrameGoesWithItsLastReferenceOrHold)
{
    const LifetimeCase& c = std::get<0>(GetParam());
    CCountedPtr<CTestFrameDevice> device(new CTestFrameDevice);
    // Read before the frame exists, so live + 1 means that it is alive and live that it is gone.
    const int live = CTestFrame::LiveCount();
    CCountedPtr<CTestFrame> first(
        new CTestFrame(MakeTestSpec(), CAbstractFrameDevicePtr(device.get()), CAbstractFrameLockedPtr(),
                       std::get<1>(GetParam())));
    // A bare pointer that keeps nothing alive. It is needed because first may be empty while holds
    // still keep the frame. A step that asks for a hold through it must come before the frame is
    // gone.
    CTestFrame* frame = first.get();
    CCountedPtr<CTestFrame> second;
    // holds, mappings and mapped grow together: each step that adds a hold appends one entry to
    // all three, with an empty placeholder in the list that does not apply. That way nextHold can
    // index any of them.
    std::vector<CAbstractFrameLockedPtr> holds;
    std::vector<CAbstractFrameMappedLock> mappings;
    std::vector<bool> mapped;  // per hold in order: a mapping or an alias hold
    size_t nextHold = 0;
    for (size_t i = 0; c.steps[i]; ++i) {
        AFResult code = 0;
        switch (c.steps[i]) {
            case 's':
            case 'w':
                holds.push_back(frame->LockForAliasing(c.steps[i] == 'w', 0, CAbstractAliasingPars(), false, &code));
                mappings.emplace_back();
                mapped.push_back(false);
                break;
            case 'c': {
                // Copies the newest entry of holds, so 'c' has to follow an alias hold; after 'm'
                // that entry is an empty placeholder.
                CAbstractFrameLockedPtr copy = holds.back();
                holds.push_back(std::move(copy));
                mappings.emplace_back();
                mapped.push_back(false);
                break;
            }
            case 'm':
                holds.emplace_back();
                mappings.push_back(frame->Map(kFrameMapModeRead, 0, &code));
                mapped.push_back(true);
                break;
            case 'r':
                // Holds go oldest first. A mapping is given back by assigning an empty lock over
                // it, an alias hold by Reset.
                if (mapped[nextHold])
                    mappings[nextHold] = CAbstractFrameMappedLock();
                else
                    holds[nextHold].Reset();
                ++nextHold;
                break;
            case 'p':
                second = first;
                break;
            case 'q':
                second.reset();
                break;
            case 'd':
                first.reset();
                break;
        }
        // Steps that ask for no hold leave code at 0 and pass here.
        ASSERT_EQ(code, 0) << "step " << i;
        EXPECT_EQ(CTestFrame::LiveCount(), i < c.goneAfter ? live + 1 : live) << "step " << i;
        // The first condition also keeps the bare pointer from being used once the frame is gone.
        // With every hold so far given back the counter must read 0, even while outside references
        // remain.
        if (i < c.goneAfter && nextHold == holds.size()) {
            EXPECT_EQ(frame->GetAliasCounter(), 0) << "step " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameLifetimeTest,
                         testing::Combine(testing::ValuesIn(kLifetimeCases), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<LifetimeCase, bool>>& info) {
                             // Each case name is used by two tests, so the suffix keeps the full
                             // names distinct.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_own_hooks" : "_base_hooks");
                         });

struct TimeoutText {
    NoxRelativeTimeout timeout;
    const char* text;
};

class AppendRelativeTimeoutTest : public testing::TestWithParam<TimeoutText> {};

TEST_P(AppendRelativeTimeoutTest, Text)
{
    CLogText text;
    AppendRelativeTimeout(text, GetParam().timeout);
    EXPECT_STREQ(text.GetText(), GetParam().text);
}

// Nanoseconds are rounded up to whole milliseconds: 1 gives 1ms, and 1000001, one past a
// millisecond, gives 2ms. 2^62 ns is about 4.6 x 10^12 ms, so the number stops at 2147483647, the
// largest signed 32-bit value. INT64_MAX is not printed as a number but has a word of its own, as
// -1 and 0 have.
INSTANTIATE_TEST_SUITE_P(Forms, AppendRelativeTimeoutTest,
                         testing::Values(TimeoutText{-1, "<Infinite>"}, TimeoutText{0, "<Instantaneous>"},
                                         TimeoutText{1, "1ms"}, TimeoutText{1000000, "1ms"},
                                         TimeoutText{1000001, "2ms"},
                                         TimeoutText{int64_t{1} << 62, "2147483647ms"},
                                         TimeoutText{INT64_MAX, "<Expired>"}));

}  // namespace
