#pragma once

// Run loops of the Core Foundation stand-in: one per thread, made on first
// use, serving the sources and timers added to it while the thread runs it.
// The main run loop belongs to the process's main thread. Times are those of
// CFPlatformClock, so a test can run timers on a manual clock.

#include "platform/corefoundation/CFBase.h"
#include "platform/corefoundation/CFString.h"

#include <cstdint>

class CFRunLoopObject;
class CFRunLoopSourceObject;
class CFRunLoopTimerObject;
using CFRunLoopRef = CFRunLoopObject*;
using CFRunLoopSourceRef = CFRunLoopSourceObject*;
using CFRunLoopTimerRef = CFRunLoopTimerObject*;
using CFRunLoopMode = CFStringRef;
using CFTimeInterval = double;
using CFAbsoluteTime = double;
using SInt32 = int32_t;

// "kCFRunLoopDefaultMode" and "kCFRunLoopCommonModes"; an entry added in the
// common modes runs in every mode.
CFRunLoopMode CFRunLoopDefaultMode();
CFRunLoopMode CFRunLoopCommonModes();
#define kCFRunLoopDefaultMode CFRunLoopDefaultMode()
#define kCFRunLoopCommonModes CFRunLoopCommonModes()

enum : SInt32 {
    kCFRunLoopRunFinished = 1,
    kCFRunLoopRunStopped = 2,
    kCFRunLoopRunTimedOut = 3,
    kCFRunLoopRunHandledSource = 4,
};

// Seconds of the run-loop clock.
CFAbsoluteTime CFAbsoluteTimeGetCurrent();

CFRunLoopRef CFRunLoopGetCurrent();
CFRunLoopRef CFRunLoopGetMain();
// Serves the loop's due timers and signalled sources of the mode on the
// calling thread, which must be the loop's own, until seconds have passed
// (one pass for 0), the loop is stopped, or, with returnAfterSourceHandled,
// a source was served. Finished when the mode has nothing to serve.
SInt32 CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled);
// Runs the current thread's loop in the default mode until it is stopped or
// has nothing left to serve.
void CFRunLoopRun();
void CFRunLoopStop(CFRunLoopRef loop);
void CFRunLoopWakeUp(CFRunLoopRef loop);

// A source whose perform callback runs on the loop's thread after Signal.
struct CFRunLoopSourceContext {
    CFIndex version = 0;
    void* info = nullptr;
    const void* (*retain)(const void* info) = nullptr;
    void (*release)(const void* info) = nullptr;
    void (*perform)(void* info) = nullptr;
};

CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef allocator, CFIndex order, CFRunLoopSourceContext* context);
// Safe from any thread; wakes the loops that hold the source.
void CFRunLoopSourceSignal(CFRunLoopSourceRef source);
// Takes the source out of every loop; its callback never runs again.
void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source);
Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source);
void CFRunLoopAddSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFRunLoopMode mode);
void CFRunLoopRemoveSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFRunLoopMode mode);
Boolean CFRunLoopContainsSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFRunLoopMode mode);

// A timer that fires at its date, and again every interval when the interval
// is above 0.
struct CFRunLoopTimerContext {
    CFIndex version = 0;
    void* info = nullptr;
    const void* (*retain)(const void* info) = nullptr;
    void (*release)(const void* info) = nullptr;
};
using CFRunLoopTimerCallBack = void (*)(CFRunLoopTimerRef timer, void* info);

CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef allocator, CFAbsoluteTime fireDate, CFTimeInterval interval,
                                       CFOptionFlags flags, CFIndex order, CFRunLoopTimerCallBack callout,
                                       CFRunLoopTimerContext* context);
void CFRunLoopAddTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode);
void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer);
Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer);
