#pragma once

#include "platform/dispatch/Dispatch.h"

#include <mutex>

class CFRunLoopTimerObject;

// A timer source of a queue. On the main queue it is a timer of the main run
// loop in the common modes, so its handler takes its turn in due order with
// the main queue's other work. The timer holds only a weak reference to the
// source; the handler may hold the source itself until it is cancelled.
class DispatchSourceObject : public std::enable_shared_from_this<DispatchSourceObject> {
public:
    explicit DispatchSourceObject(dispatch_queue_t queue) : mQueue(queue) {}
    ~DispatchSourceObject();

    void SetTimer(dispatch_time_t start, uint64_t interval);
    void SetEventHandler(dispatch_block_t handler);
    void Resume();
    void Cancel();
    bool IsCancelled() const;

private:
    void Arm();
    void Fire();

    dispatch_queue_t mQueue;
    mutable std::mutex mMutex;
    dispatch_time_t mStart = DISPATCH_TIME_FOREVER;
    uint64_t mInterval = DISPATCH_TIME_FOREVER;
    dispatch_block_t mHandler;
    bool mResumed = false;
    bool mCancelled = false;
    CFRunLoopTimerObject* mTimer = nullptr;
};
