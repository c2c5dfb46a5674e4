#pragma once

#include "platform/corefoundation/CFObject.h"
#include "platform/corefoundation/CFRunLoop.h"

#include <atomic>
#include <cstdint>

// A run-loop timer: its next fire time in clock nanoseconds, its interval
// (0 for a one-shot timer), its callout and info.
class CFRunLoopTimerObject : public CFObject {
public:
    CFRunLoopTimerObject(uint64_t fireNanoseconds, uint64_t intervalNanoseconds, CFIndex order,
                         CFRunLoopTimerCallBack callout, const CFRunLoopTimerContext& context);
    ~CFRunLoopTimerObject() override;

    CFTypeID GetTypeID() const override;
    static CFTypeID TypeID();

    uint64_t GetFireTime() const { return mFireTime.load(std::memory_order_acquire); }
    uint64_t GetInterval() const { return mInterval; }
    // Moves a repeating timer past now; a one-shot timer becomes invalid.
    void Reschedule(uint64_t now);
    void Fire();
    void Invalidate() { mValid.store(false, std::memory_order_release); }
    bool IsValid() const { return mValid.load(std::memory_order_acquire); }
    // Set while the callout runs, so that a run loop run nested inside the
    // callout does not fire the same timer again.
    void SetFiring(bool firing) { mFiring.store(firing, std::memory_order_release); }
    bool IsFiring() const { return mFiring.load(std::memory_order_acquire); }
    CFIndex GetOrder() const { return mOrder; }
    // Creation order, for timers due at the same time.
    uint64_t GetSequence() const { return mSequence; }

private:
    std::atomic<uint64_t> mFireTime;
    const uint64_t mInterval;
    const CFIndex mOrder;
    const uint64_t mSequence;
    CFRunLoopTimerCallBack mCallout;
    CFRunLoopTimerContext mContext;
    std::atomic<bool> mValid{true};
    std::atomic<bool> mFiring{false};
};
