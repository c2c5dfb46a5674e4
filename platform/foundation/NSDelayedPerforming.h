#pragma once

#include "platform/objc/ObjCTypes.h"

// Delayed performs of a selector on a target, on the calling thread's run
// loop in the default mode; the target and the argument are held until the
// perform. A cancel reaches only the requests made from the calling thread.
class NSDelayedPerforming {
public:
    static void performSelector(const id& target, const SEL& selector, const id& argument, double delay);
    // Cancels the pending requests of this thread for the target and
    // selector whose argument equals the given one (isEqual; null equals null).
    static void cancelPreviousPerformRequests(const NSObject* target, const SEL& selector, const id& argument);
    // Cancels every pending request of this thread for the target.
    static void cancelPreviousPerformRequests(const NSObject* target);
    // Requests of this thread not yet performed or cancelled.
    static size_t pendingRequestCount();
};
