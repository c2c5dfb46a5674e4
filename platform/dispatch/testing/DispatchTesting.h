#pragma once

// Test control of the main queue: runs, on the main thread, everything the
// main run loop holds that is due on the run-loop clock.

#include "platform/corefoundation/CFRunLoop.h"

inline void DispatchTestingDrainMainQueue()
{
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
}
