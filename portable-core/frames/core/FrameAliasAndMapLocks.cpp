#include "portable-core/frames/core/FrameAliasAndMapLocks.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>

#include "portable-core/base/NoxSleep.h"
#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/threads/NoxSpinBackoff.h"
#include "portable-core/time/NoxMonotonicClock.h"

namespace {

using Holds = CAbstractFrameHoldCounter;

constexpr int kSharedSign = 1;
constexpr int kExclusiveSign = -1;
constexpr int kTransitionSpins = 8;
// How long a woken waiter that lost the frame keeps its wake-up pending.
constexpr int64_t kLostWakeUpNapNs = 20000;
constexpr int32_t kStep = Holds::kStep;

constexpr int32_t ValueOf(int32_t word)
{
    return Holds::ValueOf(word);
}

constexpr int32_t WordOf(int32_t value, int32_t flags)
{
    return value * kStep + flags;
}

// owner: the frame whose alias counter this is, null for a map counter (whose
// flags stay clear).

// The word once the last hold has gone: the frame keeps its own reference
// while anything else references it, unless a release asked for it to go.
// kWaiting is cleared: the freeing swap wakes for it. Read while the caller
// still owns its hold, so the frame is alive.
int32_t FreeWord(int32_t word, const CAbstractFrame* owner)
{
    if (!(word & Holds::kOwnsReference) || (word & Holds::kDropReference) || owner->GetRefCount() <= 1)
        return 0;
    return Holds::kOwnsReference;
}

bool DropsReference(int32_t before, int32_t after)
{
    return (before & Holds::kOwnsReference) && !(after & Holds::kOwnsReference);
}

// What a thread does once its swap has freed a counter. It is decided before
// that swap, while the thread still owns its hold (or transition): right
// after the swap another thread may take the frame's own reference over and
// drop it, so from then on the thread touches the frame only through a
// reference it owns (the frame's own one handed to it by the swap, or one it
// took for the wake-up). A map counter's releaser carries an alias hold that
// keeps the frame alive; it reads the waiter count after its swap.
struct AfterFree {
    bool drop = false;     // the frame's own reference goes with this thread
    bool wake = false;     // a waiter may be counted: signal one
    bool claimed = false;  // a reference this thread took for the wake-up
};

// For an alias counter's swap from word to next (a freeing one when last).
// waiters: the waiter count was read above 0 after the caller's hold was
// taken. Why that and kWaiting catch every waiter that has to be woken: a
// waiter counts itself, then sets kWaiting, then tries again and sleeps only
// when that try finds the frame held. If it set kWaiting before the hold that
// frees the counter was taken, that hold's swap read the flag's value or one
// after it (every change of the alias word is a read-modify-write, so its
// release sequence is not broken): the waiter's count happens before the
// releaser's read of mWaiters. If it set kWaiting after, the counter was never
// free in between (that hold was there), and only a freeing swap clears the
// flag: the freeing swap finds it in its old value.
[[gnu::noinline]] void ClaimForWakeUp(CAbstractFrame* owner, AfterFree& after)
{
    // The hold still owned keeps the frame's own reference, so the frame is
    // alive here.
    owner->AddRef();
    after.claimed = true;
}

[[gnu::always_inline]] inline void PrepareAliasSwap(CAbstractFrame* owner, bool last, int32_t word, int32_t next,
                                                    bool waiters, AfterFree& after)
{
    after.drop = last && DropsReference(word, next);
    after.wake = last && (waiters || (word & Holds::kWaiting));
    if (after.wake && !after.drop && !after.claimed) [[unlikely]]
        ClaimForWakeUp(owner, after);
}

// One wake-up, unless one is still pending. Comes after the release's
// swap: a waiter clears mWakePending before it tries again, so a release
// that finds it set is seen by that try.
void SignalWaiter(Holds& holds)
{
    if (holds.mWakePending.load() == 0 && holds.mWakePending.exchange(1) == 0)
        holds.mSemaphore.Signal();
}

// After a freeing swap.
void WakeAfterFree(Holds& holds, const CAbstractFrame* owner, const AfterFree& after)
{
    if (owner ? after.wake : holds.mWaiters.load() > 0)
        SignalWaiter(holds);
}

// Last of all, freeing swap or not: the references the thread owns go.
void DropAfterFree(CAbstractFrame* owner, const AfterFree& after)
{
    if (after.drop)
        owner->Release();
    if (after.claimed)
        owner->Release();
}

// Ends a transition at free.
void SettleFree(Holds& holds, CAbstractFrame* owner, AfterFree& after)
{
    // The transition holds the frame as a hold does; this read comes after
    // the swap that began it.
    const bool waiters = owner && holds.mWaiters.load() > 0;
    int32_t word = holds.mCounter.load();
    for (;;) {
        const int32_t next = FreeWord(word, owner);
        if (owner)
            PrepareAliasSwap(owner, true, word, next, waiters, after);
        if (holds.mCounter.compare_exchange_weak(word, next))
            return;
    }
}

// No counter word has this value: holds of both signs at once.
constexpr int32_t kNoGuess = std::numeric_limits<int32_t>::min();

// ReleaseCounter's path with the hook, apart so that the idle one stays small.
template <class Hook>
[[gnu::noinline]] bool ReleaseCounterWithHook(Holds& holds, int c, CAbstractFrame* owner, AfterFree& after,
                                              Hook& hook)
{
    const int32_t before = holds.mCounter.fetch_sub(c * kStep);
    if (ValueOf(before) != 2 * c)
        return false;
    try {
        hook();
    } catch (...) {
        SettleFree(holds, owner, after);
        WakeAfterFree(holds, owner, after);
        DropAfterFree(owner, after);
        after = AfterFree();
        throw;
    }
    SettleFree(holds, owner, after);
    return true;
}

// Takes one hold of sign c off the counter; the last one runs the hook while
// the counter shows the transition value. isIdle tells, while the hold is
// still owned, whether the hook would do nothing: a lone hold then goes
// straight back to free with one compare-and-swap. True when the counter
// was freed: the caller then wakes as after tells; in every case it ends
// with DropAfterFree, after its last use of the frame (a hook that throws
// has both done before the exception leaves).
// guess: the counter word expected first, when the caller has one.
template <class IsIdle, class Hook>
inline bool ReleaseCounter(Holds& holds, int c, CAbstractFrame* owner, AfterFree& after, IsIdle&& isIdle,
                           Hook&& hook, int32_t guess = kNoGuess)
{
    // Either read-modify-write is a full fence before the hook; the swaps
    // are sequentially consistent.
    if (isIdle()) {
        // While this hold is owned the counter shows at least one hold of
        // sign c. A first guess of a lone hold saves a read; a wrong guess
        // still brings the counter's line here for the next swap.
        int32_t word = guess != kNoGuess ? guess : WordOf(2 * c, owner ? Holds::kOwnsReference : 0);
        int waiters = -1;
        for (;;) {
            const bool last = ValueOf(word) == 2 * c;
            if (!last) {
                // Not the last hold by this word: a subtraction, which other
                // holders' changes cannot make fail. Should the others have
                // gone meanwhile, it was the last after all: the counter then
                // shows the transition, settled as after an idle hook.
                if (owner)
                    PrepareAliasSwap(owner, false, word, word, false, after);
                if (ValueOf(holds.mCounter.fetch_sub(c * kStep)) != 2 * c)
                    return false;
                SettleFree(holds, owner, after);
                return true;
            }
            const int32_t next = FreeWord(word, owner);
            if (owner) {
                if (waiters < 0)
                    waiters = holds.mWaiters.load() > 0 ? 1 : 0;
                PrepareAliasSwap(owner, true, word, next, waiters > 0, after);
            }
            if (holds.mCounter.compare_exchange_weak(word, next))
                return true;
        }
    }
    return ReleaseCounterWithHook(holds, c, owner, after, hook);
}

// c: +1 for a shared request, -1 for a write request. Adds one hold of sign
// c unless the frame is held the other way; waits out a transition of the
// same direction. The first holder runs the hook; a hook that fails or throws
// frees the counter and wakes a waiter of the other direction, which would
// otherwise wait for a release that never comes. A first hold whose hook
// would do nothing (firstIdle) goes from free to held in one step, without
// the transition value. onHeld hands the new hold to the caller's out;
// lastIdle and releaseHook serve a last release, for a hold taken back.
// The first hold of an alias counter that shows no reference of the frame's
// own adds it; the caller's own reference keeps the frame alive meanwhile.
template <class Hook, class LastIdle, class ReleaseHook, class OnHeld>
AFResult TryCounter(Holds& holds, int c, CAbstractFrame* owner, bool write, bool exclusive, bool firstIdle,
                    Hook&& hook, LastIdle&& lastIdle, ReleaseHook&& releaseHook, OnHeld&& onHeld)
{
    // Sequentially consistent: after a waiter has counted itself, this read
    // must not miss the release that made it count (the releaser reads the
    // waiter count after its own change).
    int32_t word = holds.mCounter.load();
    int transitionWaits = 0;
    for (;;) {
        const int32_t d = ValueOf(word);
        if (static_cast<int64_t>(d) * c < 0)
            return kAFResultFrameLockBusy;
        if (d == c) {
            // Hooks are mostly short: spin and yield a little before the
            // 10-microsecond sleeps.
            if (transitionWaits < kTransitionSpins)
                SpinBackoff(transitionWaits++);
            else
                SleepMicroseconds(10);
            word = holds.mCounter.load();
            continue;
        }
        // Held in this direction already: an exclusive or write request
        // would add its hold only to take it back, so it answers as that
        // would, and a try on a busy frame writes nothing.
        if (d != 0 && (exclusive || write))
            return write ? kAFResultFrameLockBusy : kAFResultFrameLockShared;
        const int32_t next =
            d == 0 ? WordOf(firstIdle ? 2 * c : c, (word & Holds::kFlags) | (owner ? Holds::kOwnsReference : 0))
                   : word + c * kStep;
        if (holds.mCounter.compare_exchange_weak(word, next))
            break;
    }
    const int32_t d = ValueOf(word);
    if (d == 0 && owner && !(word & Holds::kOwnsReference))
        owner->AddRef();
    auto takeBack = [&] {
        AfterFree after;
        if (ReleaseCounter(holds, c, owner, after, lastIdle, releaseHook))
            WakeAfterFree(holds, owner, after);
        DropAfterFree(owner, after);
    };
    if (d == 0 && firstIdle) {
        try {
            onHeld();
        } catch (...) {
            takeBack();
            throw;
        }
        return 0;
    }
    if (d == 0) {
        // The compare-and-swap was a full fence before the hook.
        AFResult result = 0;
        auto freeCounter = [&] {
            AfterFree after;
            SettleFree(holds, owner, after);
            WakeAfterFree(holds, owner, after);
            DropAfterFree(owner, after);
        };
        try {
            result = hook();
        } catch (...) {
            freeCounter();
            throw;
        }
        if (result < 0) {
            freeCounter();
            return result;
        }
        try {
            onHeld();
        } catch (...) {
            freeCounter();
            throw;
        }
        // Release: the hook's work is seen by whoever takes the next hold.
        // A swap keeps a flag that a release of another reference may have
        // set meanwhile.
        int32_t current = holds.mCounter.load(std::memory_order_relaxed);
        while (!holds.mCounter.compare_exchange_weak(current, WordOf(2 * c, current & Holds::kFlags),
                                                     std::memory_order_release, std::memory_order_relaxed)) {
        }
        return 0;
    }
    onHeld();
    return 0;
}

// Retries while busy, with one deadline for the whole wait.
// alias: the counter is a frame's alias counter, whose waiters also set
// kWaiting (see PrepareAliasSwap).
template <class Try>
AFResult WaitCounter(CAbstractFrameHoldCounter& holds, bool alias, const NoxRelativeTimeout& timeout,
                     Try&& attempt)
{
    // An uncontended request never counts as a waiter. A busy one counts
    // itself before trying again, so a release that frees the frame after
    // that attempt sees it and signals. The caller's reference (or alias
    // hold, for a map counter) keeps the frame alive while it waits.
    const AFResult first = attempt();
    if (first != kAFResultFrameLockBusy || timeout == 0)
        return first;
    holds.mWaiters.fetch_add(1);
    if (alias)
        holds.mCounter.fetch_or(Holds::kWaiting);
    struct LeaveWaiters {
        CAbstractFrameHoldCounter& holds;
        ~LeaveWaiters() { holds.mWaiters.fetch_sub(1); }
    } leave{holds};
    int64_t deadline = 0;
    if (timeout > 0) {
        const int64_t now = GetMonotonicTimeNs();
        deadline = timeout > std::numeric_limits<int64_t>::max() - now ? std::numeric_limits<int64_t>::max()
                                                                        : now + timeout;
    }
    for (;;) {
        const AFResult result = attempt();
        if (result != kAFResultFrameLockBusy)
            return result;
        // A time-out of 0 does not wait; a spent deadline ends the wait even
        // while signals keep coming.
        if (timeout == 0)
            return kAFResultFrameLockBusy;
        NoxRelativeTimeout remaining = timeout;
        if (timeout > 0) {
            remaining = deadline - GetMonotonicTimeNs();
            if (remaining <= 0)
                return kAFResultFrameLockTimedOut;
        }
        if (!holds.mSemaphore.Wait(remaining))
            return kAFResultFrameLockTimedOut;
        // Woken: one try while the wake-up still shows as pending. A waiter
        // that loses the frame to a thread that took it meanwhile naps
        // briefly before releases may wake anyone again: under contention,
        // waking threads only for them to lose again costs the releasing
        // thread more than its holds. The flag is cleared however the try
        // ends, and a try follows the clearing before any wait.
        AFResult woken = kAFResultFrameLockBusy;
        {
            struct EndWakeUp {
                CAbstractFrameHoldCounter& holds;
                ~EndWakeUp() { holds.mWakePending.store(0); }
            } end{holds};
            woken = attempt();
            if (woken == kAFResultFrameLockBusy) {
                int64_t nap = kLostWakeUpNapNs;
                if (timeout > 0)
                    nap = std::min(nap, deadline - GetMonotonicTimeNs());
                SleepNanoseconds(nap);
            }
        }
        if (woken != kAFResultFrameLockBusy)
            return woken;
    }
}

int SignOf(bool exclusiveHold)
{
    return exclusiveHold ? kExclusiveSign : kSharedSign;
}

// True when locked's write hold is its frame's only alias hold. Every map
// request, and every thread waiting on a map counter, carries an alias hold
// of the frame, so no other thread can then change the frame's map counter
// or wait on it: the holder moves it with plain stores, through the same
// values and with the hooks in the same places.
bool HoldsOnlyAliasHold(const CAbstractFrameLockedPtr& locked)
{
    return locked.IsWrite() && locked.GetFrame()->GetAliasCounter() == 2 * kExclusiveSign;
}

// The map hold of a mapped lock; without wake-up when its holder is alone.
void ReleaseMapHold(CAbstractFrameMappedLock& lock)
{
    CAbstractFrame* frame = lock.mLocked.GetFrame().get();
    const int c = SignOf(lock.mMapWrite);
    if (frame && HoldsOnlyAliasHold(lock.mLocked)) {
        std::atomic<int32_t>& counter = frame->GetMapHolds().mCounter;
        if (counter.load(std::memory_order_relaxed) == WordOf(2 * c, 0)) {
            // Only this thread reads the transition value for its meaning;
            // the release store hands the unmapped frame on with the alias
            // hold's release that follows.
            counter.store(WordOf(c, 0), std::memory_order_relaxed);
            try {
                frame->DoUnmap();
            } catch (...) {
                counter.store(0, std::memory_order_release);
                throw;
            }
            counter.store(0, std::memory_order_release);
            return;
        }
    }
    ReleaseFrameMapHoldAndWake(lock.mLocked, lock.mMapWrite);
}

}  // namespace

namespace {

AFResult TryAliasing(CAbstractFrameLockedPtr& out, bool write, CAbstractFrame* frame,
                     const CAbstractAliasingPars& pars, bool exclusive)
{
    out.Reset();
    if (!frame)
        return kAFResultFrameLockNoFrame;
    return TryCounter(
        frame->GetAliasHolds(), SignOf(write), frame, write, exclusive, frame->IsFirstAliasHookIdle(pars),
        [&] { return frame->SetCompletionMarker(write, pars); },
        [&] { return frame->IsLastAliasHookIdle(write); },
        [&] {
            CAbstractAliasingPars releasePars;
            frame->WaitForCompletion(write, releasePars);
        },
        [&] { out.Adopt(frame, write); });
}

AFResult WaitAndLockAliasing(CAbstractFrameLockedPtr& out, bool write, CAbstractFrame* frame,
                             const CAbstractAliasingPars& pars, bool exclusive, const NoxRelativeTimeout& timeout)
{
    if (!frame) {
        out.Reset();
        return kAFResultFrameLockNoFrame;
    }
    return WaitCounter(frame->GetAliasHolds(), true, timeout,
                       [&] { return TryAliasing(out, write, frame, pars, exclusive); });
}

// A hold that needs no hook and meets no conflict is one compare-and-swap:
// the first of a frame free, or another shared one. False, with nothing
// changed, for anything else (held the other way or exclusively, in
// transition, refused), which takes the full protocol. The first guess is a
// free frame that keeps its own reference from earlier holds, so that this
// hold needs none; it saves a read.
[[gnu::always_inline]] inline bool TakeIdleHold(CAbstractFrame* frame, bool write, bool exclusive,
                                                const CAbstractAliasingPars& pars)
{
    if (!frame->IsFirstAliasHookIdle(pars))
        return false;
    const int c = SignOf(write);
    int32_t word = WordOf(0, Holds::kOwnsReference);
    for (;;) {
        const int32_t d = ValueOf(word);
        if (d != 0 && (exclusive || write || d * c < 2))
            return false;
        const int32_t next =
            d == 0 ? WordOf(2 * c, (word & Holds::kFlags) | Holds::kOwnsReference) : word + c * kStep;
        if (frame->GetAliasHolds().mCounter.compare_exchange_weak(word, next)) {
            if (d == 0 && !(word & Holds::kOwnsReference))
                frame->AddRef();
            return true;
        }
    }
}

// LockFrameForAliasing's full protocol, apart so that its swap stays small.
[[gnu::noinline]] void LockFrameForAliasingApart(CAbstractFrameLockedPtr& out, bool write, int32_t* code,
                                                 CAbstractFrame* frame, const CAbstractAliasingPars& pars,
                                                 bool exclusive, const NoxRelativeTimeout& timeout)
{
    const AFResult result = WaitAndLockAliasing(out, write, frame, pars, exclusive, timeout);
    if (code)
        *code = result;
}

}  // namespace

AFResult TryLockFrameForAliasing(CAbstractFrameLockedPtr& out, bool write, const CAbstractFrameAliasRequest& request,
                                 bool exclusive)
{
    return TryAliasing(out, write, request.mFrame.get(), request.mPars, exclusive);
}

AFResult WaitAndLockFrameForAliasing(CAbstractFrameLockedPtr& out, bool write,
                                     const CAbstractFrameAliasRequest& request, bool exclusive,
                                     const NoxRelativeTimeout& timeout)
{
    return WaitAndLockAliasing(out, write, request.mFrame.get(), request.mPars, exclusive, timeout);
}

void LockFrameForAliasing(CAbstractFrameLockedPtr& out, bool write, int32_t* code,
                          const CAbstractFrameAliasRequest& request, bool exclusive,
                          const NoxRelativeTimeout& timeout)
{
    LockFrameForAliasing(out, write, code, request.mFrame.get(), request.mPars, exclusive, timeout);
}

void LockFrameForAliasing(CAbstractFrameLockedPtr& out, bool write, int32_t* code, CAbstractFrame* frame,
                          const CAbstractAliasingPars& pars, bool exclusive, const NoxRelativeTimeout& timeout)
{
    if (out)
        out.Reset();
    if (frame && TakeIdleHold(frame, write, exclusive, pars)) {
        out.Adopt(frame, write);
        if (code)
            *code = 0;
        return;
    }
    LockFrameForAliasingApart(out, write, code, frame, pars, exclusive, timeout);
}

AFResult TryLockFrameForMapping(CAbstractFrameMappedLock& out, bool write, CAbstractFrameMapRequest& request,
                                bool exclusive)
{
    ReleaseMappedFrameHolds(out);
    CAbstractFrame* frame = request.mLocked.GetFrame().get();
    if (!frame)
        return kAFResultFrameLockNoFrame;
    return TryCounter(frame->GetMapHolds(), SignOf(write), nullptr, write, exclusive, false,
                      [&] { return frame->DoMap(request.mBuffer, request.mMode); }, [] { return false; },
                      [&] { frame->DoUnmap(); },
                      [&] {
                          out.mLocked = request.mLocked;
                          out.mMapWrite = write;
                          out.mHoldsMap = true;
                      });
}

AFResult WaitAndLockFrameForMapping(CAbstractFrameMappedLock& out, bool write, CAbstractFrameMapRequest& request,
                                    bool exclusive, const NoxRelativeTimeout& timeout)
{
    if (!request.mLocked.GetFrame()) {
        ReleaseMappedFrameHolds(out);
        return kAFResultFrameLockNoFrame;
    }
    // The request's alias hold keeps the frame alive meanwhile.
    CAbstractFrame* frame = request.mLocked.GetFrame().get();
    return WaitCounter(frame->GetMapHolds(), false, timeout,
                       [&] { return TryLockFrameForMapping(out, write, request, exclusive); });
}

void LockFrameForMapping(CAbstractFrameMappedLock& out, bool write, int32_t* code, CAbstractFrameMapRequest& request,
                         bool exclusive, const NoxRelativeTimeout& timeout)
{
    ReleaseMappedFrameHolds(out);
    const AFResult result = WaitAndLockFrameForMapping(out, write, request, exclusive, timeout);
    if (code)
        *code = result;
}

void LockFrameForMappingTakingHold(CAbstractFrameMappedLock& out, int32_t* code, CAbstractFrameLockedPtr& locked,
                                   const CAbstractFrameMapMode& mode, const NoxRelativeTimeout& timeout)
{
    CAbstractFrame* frame = locked.GetFrame().get();
    AFResult result = kAFResultFrameLockNoFrame;
    auto take = [&] {
        out.mLocked = std::move(locked);
        out.mMapWrite = true;
        out.mHoldsMap = true;
    };
    auto map = [&] { return frame->DoMap(out.mBuffer, mode); };
    if (frame) {
        CAbstractFrameHoldCounter& holds = frame->GetMapHolds();
        if (HoldsOnlyAliasHold(locked) && holds.mCounter.load(std::memory_order_relaxed) == 0) {
            holds.mCounter.store(WordOf(kExclusiveSign, 0), std::memory_order_relaxed);
            try {
                result = map();
            } catch (...) {
                holds.mCounter.store(0, std::memory_order_release);
                throw;
            }
            if (result < 0) {
                holds.mCounter.store(0, std::memory_order_release);
            } else {
                take();
                holds.mCounter.store(WordOf(2 * kExclusiveSign, 0), std::memory_order_release);
                result = 0;
            }
        } else {
            result = WaitCounter(holds, false, timeout, [&] {
                return TryCounter(holds, kExclusiveSign, nullptr, true, true, false, map, [] { return false; },
                                  [&] { frame->DoUnmap(); }, take);
            });
        }
    }
    // A failed mapping answers the empty lock's buffer, whatever DoMap left.
    if (result != 0)
        out.mBuffer = kEmptyMappedBuffer;
    if (code)
        *code = result;
}

namespace {

// Releases one alias hold; after as in ReleaseCounter.
bool ReleaseAliasHold(CAbstractFrame* frame, bool write, CAbstractAliasingPars& pars, AfterFree& after,
                      int32_t guess = kNoGuess)
{
    return ReleaseCounter(
        frame->GetAliasHolds(), SignOf(write), frame, after, [&] { return frame->IsLastAliasHookIdle(write); },
        [&] { frame->WaitForCompletion(write, pars); }, guess);
}

// The usual last release, decided as ReleaseCounter decides it: a lone hold
// whose hook would do nothing, the frame keeping its own reference for
// others that still reference it, no flag but that one, no waiter counted.
// Its swap is then its last access to the frame. False when it is not that
// case; found then holds the word last seen (read, or found by a failed
// swap), or kNoGuess.
[[gnu::always_inline]] inline bool ReleaseUsualLastHold(CAbstractFrame* frame, bool write, int32_t& found)
{
    CAbstractFrameHoldCounter& holds = frame->GetAliasHolds();
    found = kNoGuess;
    if (!frame->IsLastAliasHookIdle(write))
        return false;
    // A plain read first: while other holders share the frame this hold is
    // seldom the last, and the subtraction that releases it then needs no
    // failed swap (each one takes the counter's line away from the others).
    const int32_t lone = WordOf(2 * SignOf(write), Holds::kOwnsReference);
    const int32_t seen = holds.mCounter.load(std::memory_order_relaxed);
    if (seen != lone) {
        found = seen;
        return false;
    }
    if (holds.mWaiters.load() != 0 || frame->GetRefCount() <= 1)
        return false;
    found = lone;
    return holds.mCounter.compare_exchange_strong(found, Holds::kOwnsReference);
}

// Every other release with wake-up; the references the hook left in pars go
// before the frame's. Once the swap is made the frame is touched only as
// after allows (see AfterFree). guess: as for ReleaseCounter.
[[gnu::noinline]] void ReleaseAliasHoldApart(CAbstractFrame* frame, bool write, CAbstractAliasingPars& pars,
                                             int32_t guess)
{
    AfterFree after;
    if (ReleaseAliasHold(frame, write, pars, after, guess))
        WakeAfterFree(frame->GetAliasHolds(), frame, after);
    pars.mDevice.reset();
    DropAfterFree(frame, after);
}

void ReleaseAliasHoldAndWake(CAbstractFrame* frame, bool write, CAbstractAliasingPars& pars)
{
    int32_t found = kNoGuess;
    if (ReleaseUsualLastHold(frame, write, found)) {
        pars.mDevice.reset();
        return;
    }
    ReleaseAliasHoldApart(frame, write, pars, found);
}

// A release whose pars are empty, as a locked pointer's or a mapped lock's
// alias hold: the usual case inline, the rest apart. An exception from the
// rest ends the process (a locked pointer's) or is dropped (a mapped lock's,
// which lets nothing out).
[[gnu::noinline]] void ReleaseEmptyParsHoldApart(CAbstractFrame* frame, bool write, int32_t found, bool abortOnThrow)
{
    try {
        CAbstractAliasingPars pars;
        ReleaseAliasHoldApart(frame, write, pars, found);
    } catch (...) {
        if (abortOnThrow)
            std::abort();
    }
}

[[gnu::always_inline]] inline void ReleaseEmptyParsHold(CAbstractFrame* frame, bool write, bool abortOnThrow)
{
    int32_t found = kNoGuess;
    if (!ReleaseUsualLastHold(frame, write, found))
        ReleaseEmptyParsHoldApart(frame, write, found, abortOnThrow);
}

bool MapHeldFreeFrame(CAbstractFrameMappedLock& out, AFResult& code, CAbstractFrame* frame,
                      const CAbstractFrameMapMode& mode)
{
    out.mLocked.Adopt(frame, true);
    // Its only alias holder moves the map counter with plain stores, as
    // LockFrameForMappingTakingHold does (see HoldsOnlyAliasHold).
    std::atomic<int32_t>& mapCounter = frame->GetMapHolds().mCounter;
    if (mapCounter.load(std::memory_order_relaxed) != 0) {
        ReleaseMappedFrameHolds(out);
        return false;
    }
    mapCounter.store(WordOf(kExclusiveSign, 0), std::memory_order_relaxed);
    AFResult result = 0;
    try {
        result = frame->DoMap(out.mBuffer, mode);
    } catch (...) {
        mapCounter.store(0, std::memory_order_release);
        ReleaseMappedFrameHolds(out);
        throw;
    }
    if (result < 0) {
        mapCounter.store(0, std::memory_order_release);
        ReleaseMappedFrameHolds(out);
        out.mBuffer = kEmptyMappedBuffer;
        code = result;
        return true;
    }
    out.mMapWrite = true;
    out.mHoldsMap = true;
    // Release: the next holder sees DoMap's work.
    mapCounter.store(WordOf(2 * kExclusiveSign, 0), std::memory_order_release);
    code = 0;
    return true;
}

}  // namespace

// The frame's two lock entries live here, beside the protocol that they
// inline.
CAbstractFrameLockedPtr CAbstractFrame::LockForAliasing(bool write, const NoxRelativeTimeout& timeout,
                                                        const CAbstractAliasingPars& pars, bool exclusive,
                                                        AFResult* result)
{
    CAbstractFrameLockedPtr out;
    LockFrameForAliasing(out, write, result, this, pars, write || exclusive, timeout);
    out.SetWrite(write);
    return out;
}

CAbstractFrameMappedLock CAbstractFrame::Map(const CAbstractFrameMapMode& mode, const NoxRelativeTimeout& timeout,
                                             AFResult* result)
{
    AFResult code = 0;
    // The write alias hold first: the mapped lock's buffer copy would hold
    // its swap back.
    const bool free = TakeIdleHold(this, true, true, CAbstractAliasingPars());
    CAbstractFrameMappedLock mapped;
    if (free && MapHeldFreeFrame(mapped, code, this, mode)) {
        if (result)
            *result = code;
        return mapped;
    }
    CAbstractFrameLockedPtr alias = LockForAliasing(true, timeout, CAbstractAliasingPars(), false, &code);
    // The mapped lock takes the alias hold over; the map hold's DoMap fills
    // its buffer.
    if (alias)
        LockFrameForMappingTakingHold(mapped, &code, alias, mode, timeout);
    if (result)
        *result = code;
    return mapped;
}

bool ReleaseFrameAliasHold(CAbstractFrame* frame, bool write, CAbstractAliasingPars& pars)
{
    if (!frame)
        return false;
    AfterFree after;
    const bool last = ReleaseAliasHold(frame, write, pars, after);
    DropAfterFree(frame, after);
    return last;
}

bool ReleaseFrameAliasHold(const CAbstractFrameLockedPtr& locked, bool write, CAbstractAliasingPars& pars)
{
    return ReleaseFrameAliasHold(locked.GetFrame().get(), write, pars);
}

bool ReleaseFrameMapHold(const CAbstractFrameLockedPtr& locked, bool write)
{
    CAbstractFrame* frame = locked.GetFrame().get();
    if (!frame)
        return false;
    AfterFree after;
    return ReleaseCounter(frame->GetMapHolds(), SignOf(write), nullptr, after, [] { return false; },
                          [&] { frame->DoUnmap(); });
}

void ReleaseFrameAliasHoldAndWake(CAbstractFrame* frame, bool write, CAbstractAliasingPars& pars)
{
    if (frame)
        ReleaseAliasHoldAndWake(frame, write, pars);
}

void ReleaseFrameAliasHoldAndWake(const CAbstractFrameLockedPtr& locked, bool write, CAbstractAliasingPars& pars)
{
    ReleaseFrameAliasHoldAndWake(locked.GetFrame().get(), write, pars);
}

void ReleaseFrameMapHoldAndWake(const CAbstractFrameLockedPtr& locked, bool write)
{
    CAbstractFrame* frame = locked.GetFrame().get();
    if (ReleaseFrameMapHold(locked, write) && frame->GetMapHolds().mWaiters.load() > 0)
        SignalWaiter(frame->GetMapHolds());
}

void ReleaseMappedFrameHolds(CAbstractFrameMappedLock& lock)
{
    if (lock.mHoldsMap) {
        lock.mHoldsMap = false;
        try {
            ReleaseMapHold(lock);
        } catch (...) {
            // Runs where destructors run: the remaining holds still go.
        }
    }
    lock.mMapWrite = false;
    // Reset's steps, made here.
    CAbstractFrame* frame = lock.mLocked.GetFrame().get();
    if (!frame)
        return;
    const bool write = lock.mLocked.IsWrite();
    lock.mLocked.DetachHold();
    ReleaseEmptyParsHold(frame, write, false);
}

void ReleaseLockedFrame(CAbstractFrameLockedPtr& locked)
{
    CAbstractFrame* frame = locked.GetFrame().get();
    if (!frame)
        return;
    // Reset's steps, with the release made here: the pointer is emptied
    // first, since the release may drop the frame's last reference.
    locked.DetachHold();
    ReleaseEmptyParsHold(frame, locked.IsWrite(), true);
}

void AppendRelativeTimeout(CLogText& text, const NoxRelativeTimeout& timeout)
{
    if (timeout < 0) {
        text.Append("<Infinite>");
        return;
    }
    if (timeout == 0) {
        text.Append("<Instantaneous>");
        return;
    }
    if (timeout > std::numeric_limits<int64_t>::max() - 999999) {
        text.Append("<Expired>");
        return;
    }
    int64_t ms = (timeout + 999999) / 1000000;
    if (ms > std::numeric_limits<int32_t>::max())
        ms = std::numeric_limits<int32_t>::max();
    text.AppendFormat(16, "%dms", static_cast<int>(ms));
}
