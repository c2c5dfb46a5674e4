#pragma once

#include "platform/corefoundation/CFObject.h"
#include "platform/corefoundation/CFRunLoop.h"

#include <atomic>
#include <mutex>

// A run-loop source: a perform callback with its info, a signalled flag and
// a valid flag. The info is released when the source goes.
class CFRunLoopSourceObject : public CFObject {
public:
    CFRunLoopSourceObject(CFIndex order, const CFRunLoopSourceContext& context);
    ~CFRunLoopSourceObject() override;

    CFTypeID GetTypeID() const override;
    static CFTypeID TypeID();

    void Signal() { mSignalled.store(true, std::memory_order_release); }
    // Clears the flag; true when it was set.
    bool TakeSignal() { return mSignalled.exchange(false, std::memory_order_acq_rel); }
    // Runs the callback unless the source was invalidated. Invalidation waits
    // for a callback running on another thread.
    void Perform();
    void Invalidate();
    bool IsValid() const { return mValid.load(std::memory_order_acquire); }
    CFIndex GetOrder() const { return mOrder; }

private:
    const CFIndex mOrder;
    CFRunLoopSourceContext mContext;
    std::atomic<bool> mSignalled{false};
    std::atomic<bool> mValid{true};
    std::recursive_mutex mPerformMutex;
};
