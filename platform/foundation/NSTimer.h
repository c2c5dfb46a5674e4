#pragma once

#include "platform/corefoundation/CFRunLoop.h"
#include "platform/objc/NSObject.h"

#include <functional>
#include <memory>
#include <mutex>

class CFRunLoopTimerObject;

// A timer on a run loop: fires its block once, or every interval, until it
// is invalidated. While it is scheduled the run loop keeps it alive.
class NSTimer : public NSObject {
public:
    using Block = std::function<void(NSTimer& timer)>;

    // On the calling thread's run loop in the default mode, first due after
    // seconds (0 or less: at the next pass).
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(double seconds, bool repeats, Block block);
    // On the given loop and mode.
    static std::shared_ptr<NSTimer> scheduledTimer(CFRunLoopRef loop, CFRunLoopMode mode, double seconds,
                                                    bool repeats, Block block);
    ~NSTimer() override;

    // The timer never fires again and the run loop lets it go.
    void invalidate();
    bool isValid() const;
    double timeInterval() const { return mInterval; }

    ObjCClass* objcClass() const override;

    // The run loop's hold on a timer.
    struct Holder;

private:
    NSTimer(double interval, bool repeats, Block block);
    static void Fire(CFRunLoopTimerRef timer, void* info);

    const double mInterval;
    const bool mRepeats;
    Block mBlock;
    CFRunLoopTimerObject* mTimer = nullptr;
    Holder* mHolder = nullptr;
};
