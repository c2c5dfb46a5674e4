/*
 * Keeps a timer's schedule and runs its callout. Construction takes hold of the info through the
 * context's retain callback and destruction gives it back through release. Fire only calls out;
 * moving the fire time is left to Reschedule.
 */
#include "platform/corefoundation/CFRunLoopTimerObject.h"

namespace {

std::atomic<uint64_t> sNextSequence{1};

} // namespace

CFRunLoopTimerObject::CFRunLoopTimerObject(uint64_t fireNanoseconds, uint64_t intervalNanoseconds, CFIndex order,
                                           CFRunLoopTimerCallBack callout, const CFRunLoopTimerContext& context)
    : mFireTime(fireNanoseconds),
      mInterval(intervalNanoseconds),
      mOrder(order),
      mSequence(sNextSequence.fetch_add(1)),
      mCallout(callout),
      mContext(context)
{
    if (mContext.retain != nullptr && mContext.info != nullptr)
        mContext.retain(mContext.info);
}

CFRunLoopTimerObject::~CFRunLoopTimerObject()
{
    if (mContext.release != nullptr && mContext.info != nullptr)
        mContext.release(mContext.info);
}

CFTypeID CFRunLoopTimerObject::GetTypeID() const
{
    return TypeID();
}

CFTypeID CFRunLoopTimerObject::TypeID()
{
    return 0x54;
}

void CFRunLoopTimerObject::Reschedule(uint64_t now)
{
    // A zero interval must not reach the loop below, where adding it would never get past now.
    if (mInterval == 0) {
        Invalidate();
        return;
    }
    uint64_t next = GetFireTime();
    // Whole intervals are added, so missed firings are skipped and the phase is kept: fire time
    // 100, interval 30 and now 165 give 190.
    while (next <= now)
        next += mInterval;
    mFireTime.store(next, std::memory_order_release);
}

void CFRunLoopTimerObject::Fire()
{
    if (IsValid() && mCallout != nullptr)
        mCallout(this, mContext.info);
}
