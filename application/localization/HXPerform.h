#pragma once

#include "platform/objc/ObjCTypes.h"

// Coalesced delayed performs: each call cancels the pending performs of the
// same selector and argument on the object (made from this thread) and
// schedules a new one on this thread's run loop, so calls within the delay
// give one perform, the delay counted from the last call.
class HXPerform {
public:
    static void coalescedPerformSelector(const id& object, const SEL& selector);
    static void coalescedPerformSelector(const id& object, const SEL& selector, double delay);
    static void coalescedPerformSelector(const id& object, const SEL& selector, const id& argument, double delay);
};
