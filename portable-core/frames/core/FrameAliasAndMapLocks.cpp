#include "portable-core/frames/core/FrameAliasAndMapLocks.h"

#include <atomic>
#include <cstdlib>
#include <limits>

#include "portable-core/base/NoxSleep.h"
#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/threads/NoxSpinBackoff.h"
#include "portable-core/time/NoxMonotonicClock.h"

namespace {

constexpr int kSharedSign = 1;
constexpr int kExclusiveSign = -1;
constexpr int kTransitionSpins = 8;

// Takes one hold of sign c off the counter; the last one runs the hook while
// the counter shows the transition value. isIdle tells, while the hold is
// still owned, whether the hook would do nothing: a lone hold then goes
// straight back to free with one compare-and-swap.
template <class IsIdle, class Hook>
bool ReleaseCounter(CAbstractFrameHoldCounter& holds, int c, IsIdle&& isIdle, Hook&& hook)
{
    // Either read-modify-write is a full fence before the hook, and the
    // counter's final change is ordered before the caller's read of the
    // waiter count (the swap, or the sequentially consistent store).
    if (isIdle()) {
        // While this hold is owned the counter shows at least one hold of
        // sign c. A first guess of a lone hold saves a read; a wrong guess
        // still brings the counter's line here for the next swap.
        int32_t d = 2 * c;
        for (;;) {
            const int32_t next = d == 2 * c ? 0 : d - c;
            if (holds.mCounter.compare_exchange_weak(d, next))
                return next == 0;
        }
    }
    const int32_t before = holds.mCounter.fetch_sub(c);
    if (before != 2 * c)
        return false;
    try {
        hook();
    } catch (...) {
        holds.mCounter.store(0);
        throw;
    }
    holds.mCounter.store(0);
    return true;
}

// c: +1 for a shared request, -1 for a write request. Adds one hold of sign
// c unless the frame is held the other way; waits out a transition of the
// same direction. The first holder runs the hook; a hook that fails or throws
// frees the counter and wakes a waiter of the other direction, which would
// otherwise wait for a release that never comes. A first hold whose hook
// would do nothing (firstIdle) goes from free to held in one step, without
// the transition value. onHeld hands the new hold to the caller's out;
// lastIdle and releaseHook serve a last release, for a hold taken back.
template <class Hook, class LastIdle, class ReleaseHook, class OnHeld>
AFResult TryCounter(CAbstractFrameHoldCounter& holds, int c, bool write, bool exclusive, bool firstIdle, Hook&& hook,
                    LastIdle&& lastIdle, ReleaseHook&& releaseHook, OnHeld&& onHeld)
{
    // Sequentially consistent: after a waiter has counted itself, this read
    // must not miss the release that made it count (the releaser reads the
    // waiter count after its own change).
    int32_t d = holds.mCounter.load();
    int transitionWaits = 0;
    for (;;) {
        if (static_cast<int64_t>(d) * c < 0)
            return kAFResultFrameLockBusy;
        if (d == c) {
            // Hooks are mostly short: spin and yield a little before the
            // 10-microsecond sleeps.
            if (transitionWaits < kTransitionSpins)
                SpinBackoff(transitionWaits++);
            else
                SleepMicroseconds(10);
            d = holds.mCounter.load();
            continue;
        }
        const int32_t next = d == 0 && firstIdle ? 2 * c : d + c;
        if (holds.mCounter.compare_exchange_weak(d, next))
            break;
    }
    auto wakeAfterRelease = [&] {
        if (holds.mWaiters.load() > 0)
            holds.mSemaphore.Signal();
    };
    if (d == 0 && firstIdle) {
        try {
            onHeld();
        } catch (...) {
            if (ReleaseCounter(holds, c, lastIdle, releaseHook))
                wakeAfterRelease();
            throw;
        }
        return 0;
    }
    if (d == 0) {
        // The compare-and-swap was a full fence before the hook.
        AFResult result = 0;
        auto freeCounter = [&] {
            holds.mCounter.store(0);
            wakeAfterRelease();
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
        holds.mCounter.store(2 * c, std::memory_order_release);
        return 0;
    }
    if (exclusive || write) {
        // The added hold goes again, out stays empty. The other holders may
        // have gone meanwhile, making it the last hold: then it is released
        // as any last hold is, or the counter would stay in transition.
        if (ReleaseCounter(holds, c, lastIdle, releaseHook))
            wakeAfterRelease();
        return write ? kAFResultFrameLockBusy : kAFResultFrameLockShared;
    }
    onHeld();
    return 0;
}

// Retries while busy, with one deadline for the whole wait.
template <class Try>
AFResult WaitCounter(CAbstractFrameHoldCounter& holds, const NoxRelativeTimeout& timeout, Try&& attempt)
{
    // An uncontended request never counts as a waiter. A busy one counts
    // itself before trying again, so a release that frees the frame after
    // that attempt sees it and signals.
    const AFResult first = attempt();
    if (first != kAFResultFrameLockBusy || timeout == 0)
        return first;
    holds.mWaiters.fetch_add(1);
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
        if (counter.load(std::memory_order_relaxed) == 2 * c) {
            // Only this thread reads the transition value for its meaning;
            // the release store hands the unmapped frame on with the alias
            // hold's release that follows.
            counter.store(c, std::memory_order_relaxed);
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
        frame->GetAliasHolds(), SignOf(write), write, exclusive, frame->IsFirstAliasHookIdle(pars),
        [&] { return frame->SetCompletionMarker(write, pars); },
        [&] { return frame->IsLastAliasHookIdle(write); },
        [&] {
            CAbstractAliasingPars releasePars;
            frame->WaitForCompletion(write, releasePars);
        },
        [&] { out.Adopt(CCountedPtr<CAbstractFrame>(frame), write); });
}

AFResult WaitAndLockAliasing(CAbstractFrameLockedPtr& out, bool write, CAbstractFrame* frame,
                             const CAbstractAliasingPars& pars, bool exclusive, const NoxRelativeTimeout& timeout)
{
    if (!frame) {
        out.Reset();
        return kAFResultFrameLockNoFrame;
    }
    return WaitCounter(frame->GetAliasHolds(), timeout,
                       [&] { return TryAliasing(out, write, frame, pars, exclusive); });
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
    // A hold that needs no hook and meets no conflict is one compare-and-swap:
    // the first of a frame free, or another shared one. Anything else (held
    // the other way, in transition, refused or waiting) takes the full
    // protocol. The first guess of a free frame saves a read.
    if (frame && frame->IsFirstAliasHookIdle(pars)) {
        const int c = SignOf(write);
        int32_t d = 0;
        while (d == 0 || (!exclusive && !write && d * c >= 2)) {
            if (frame->GetAliasHolds().mCounter.compare_exchange_weak(d, d == 0 ? 2 * c : d + c)) {
                out.Adopt(CCountedPtr<CAbstractFrame>(frame), write);
                if (code)
                    *code = 0;
                return;
            }
        }
    }
    const AFResult result = WaitAndLockAliasing(out, write, frame, pars, exclusive, timeout);
    if (code)
        *code = result;
}

AFResult TryLockFrameForMapping(CAbstractFrameMappedLock& out, bool write, CAbstractFrameMapRequest& request,
                                bool exclusive)
{
    ReleaseMappedFrameHolds(out);
    CAbstractFrame* frame = request.mLocked.GetFrame().get();
    if (!frame)
        return kAFResultFrameLockNoFrame;
    return TryCounter(frame->GetMapHolds(), SignOf(write), write, exclusive, false,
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
    return WaitCounter(frame->GetMapHolds(), timeout,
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
            holds.mCounter.store(kExclusiveSign, std::memory_order_relaxed);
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
                holds.mCounter.store(2 * kExclusiveSign, std::memory_order_release);
                result = 0;
            }
        } else {
            result = WaitCounter(holds, timeout, [&] {
                return TryCounter(holds, kExclusiveSign, true, true, false, map, [] { return false; },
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

bool ReleaseFrameAliasHold(CAbstractFrame* frame, bool write, CAbstractAliasingPars& pars)
{
    if (!frame)
        return false;
    return ReleaseCounter(
        frame->GetAliasHolds(), SignOf(write), [&] { return frame->IsLastAliasHookIdle(write); },
        [&] { frame->WaitForCompletion(write, pars); });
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
    return ReleaseCounter(frame->GetMapHolds(), SignOf(write), [] { return false; }, [&] { frame->DoUnmap(); });
}

void ReleaseFrameAliasHoldAndWake(const CAbstractFrameLockedPtr& locked, bool write, CAbstractAliasingPars& pars)
{
    CAbstractFrame* frame = locked.GetFrame().get();
    if (!frame)
        return;
    CAbstractFrameHoldCounter& holds = frame->GetAliasHolds();
    if (ReleaseCounter(
            holds, SignOf(write), [&] { return frame->IsLastAliasHookIdle(write); },
            [&] { frame->WaitForCompletion(write, pars); }) &&
        holds.mWaiters.load() > 0)
        holds.mSemaphore.Signal();
}

void ReleaseFrameMapHoldAndWake(const CAbstractFrameLockedPtr& locked, bool write)
{
    CAbstractFrame* frame = locked.GetFrame().get();
    if (ReleaseFrameMapHold(locked, write) && frame->GetMapHolds().mWaiters.load() > 0)
        frame->GetMapHolds().mSemaphore.Signal();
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
    try {
        lock.mLocked.Reset();
    } catch (...) {
    }
}

void ReleaseLockedFrame(CAbstractFrameLockedPtr& locked)
{
    if (!locked)
        return;
    // Reset's steps, with the release made here.
    try {
        CAbstractAliasingPars pars;
        ReleaseFrameAliasHoldAndWake(locked, locked.IsWrite(), pars);
        pars.mDevice.reset();
        locked.Adopt(nullptr, locked.IsWrite());
    } catch (...) {
        std::abort();
    }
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
