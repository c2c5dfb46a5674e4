/*
 * Runs a handler at a set time, and again at an interval, through a timer on the main run loop.
 * SetTimer and SetEventHandler may come before or after Resume; no timer exists until the source
 * is resumed, and a later SetTimer replaces it. Cancel is final: Resume, SetTimer and Fire then
 * start nothing. One mutex guards the state, while handlers are run and destroyed outside it.
 */
#include "platform/dispatch/DispatchSourceObject.h"

#include "platform/corefoundation/CFPlatformClock.h"
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/corefoundation/CFRunLoopTimerObject.h"
#include "platform/dispatch/DispatchQueueObject.h"

namespace {

struct WeakSource {
    std::weak_ptr<DispatchSourceObject> source;
};

void ReleaseWeakSource(const void* info)
{
    delete static_cast<const WeakSource*>(info);
}

} // namespace

DispatchSourceObject::~DispatchSourceObject()
{
    if (mTimer != nullptr) {
        mTimer->Invalidate();
        CFRelease(mTimer);
    }
}

void DispatchSourceObject::SetTimer(dispatch_time_t start, uint64_t interval)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // "Now" is fixed here, not in Resume, so a source resumed later is already due.
    mStart = start == DISPATCH_TIME_NOW ? CFPlatformClock::NowNanoseconds() : start;
    mInterval = interval;
    if (mResumed && !mCancelled)
        Arm();
}

void DispatchSourceObject::SetEventHandler(dispatch_block_t handler)
{
    // Declared before the lock, so the old handler is destroyed after the unlock; its captures may
    // run code that comes back to this source.
    dispatch_block_t previous;
    std::lock_guard<std::mutex> lock(mMutex);
    previous = std::move(mHandler);
    mHandler = std::move(handler);
}

void DispatchSourceObject::Resume()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mResumed || mCancelled)
        return;
    mResumed = true;
    Arm();
}

// The caller must hold mMutex. Any earlier timer is dropped first, so at most one can fire for
// this source.
void DispatchSourceObject::Arm()
{
    if (mTimer != nullptr) {
        mTimer->Invalidate();
        CFRelease(mTimer);
        mTimer = nullptr;
    }
    if (mStart == DISPATCH_TIME_FOREVER || mQueue != DispatchQueueObject::Main())
        return;
    CFRunLoopTimerContext context;
    // The timer's context owns this holder and frees it through ReleaseWeakSource.
    // weak_from_this() needs the source to be owned by a shared_ptr.
    context.info = new WeakSource{weak_from_this()};
    context.release = ReleaseWeakSource;
    // Interval 0 means a timer that fires once, so "forever" maps to 0 and a requested 0 is raised
    // to 1 ns.
    const uint64_t interval = mInterval == DISPATCH_TIME_FOREVER ? 0 : std::max<uint64_t>(mInterval, 1);
    mTimer = new CFRunLoopTimerObject(mStart, interval, 0,
                                      [](CFRunLoopTimerRef, void* info) {
                                          if (auto source = static_cast<WeakSource*>(info)->source.lock())
                                              source->Fire();
                                      },
                                      context);
    CFRunLoopAddTimer(CFRunLoopGetMain(), mTimer, kCFRunLoopCommonModes);
}

void DispatchSourceObject::Fire()
{
    // Copied under the lock and called without it, so the handler may itself call Cancel or
    // SetTimer, which lock mMutex.
    dispatch_block_t handler;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mCancelled)
            return;
        handler = mHandler;
    }
    if (handler)
        handler();
}

void DispatchSourceObject::Cancel()
{
    dispatch_block_t handler;
    std::lock_guard<std::mutex> lock(mMutex);
    if (mCancelled)
        return;
    mCancelled = true;
    if (mTimer != nullptr)
        mTimer->Invalidate();
    // Released after the lock: the handler may hold this source.
    handler = std::move(mHandler);
    mHandler = nullptr;
}

bool DispatchSourceObject::IsCancelled() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCancelled;
}
