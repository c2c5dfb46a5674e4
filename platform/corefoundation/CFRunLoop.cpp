/*
 * Puts the C interface over the run loop, source and timer objects: it turns modes into strings
 * and seconds into nanoseconds, handles null references and forwards the call. Signalling a source
 * or invalidating a timer also wakes every loop, since neither call is told which loops hold the
 * object.
 */
#include "platform/corefoundation/CFRunLoop.h"

#include "platform/corefoundation/CFPlatformClock.h"
#include "platform/corefoundation/CFRunLoopObject.h"
#include "platform/corefoundation/CFRunLoopSourceObject.h"
#include "platform/corefoundation/CFRunLoopTimerObject.h"
#include "platform/corefoundation/CFStringObject.h"

#include <cmath>
#include <string>

namespace {

// Seconds to clock nanoseconds, saturating; negative and NaN give 0.
uint64_t SecondsToNanoseconds(double seconds)
{
    // Written as a negation because NaN fails every comparison and must land here too. As an
    // ordinary case, 0.25 gives 250000000.
    if (!(seconds > 0))
        return 0;
    const double ns = seconds * 1e9;
    return ns >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(std::llround(ns));
}

} // namespace

CFRunLoopMode CFRunLoopDefaultMode()
{
    return CFSTR("kCFRunLoopDefaultMode");
}

CFRunLoopMode CFRunLoopCommonModes()
{
    return CFSTR("kCFRunLoopCommonModes");
}

// Timer fire dates are on this same scale, so a date some seconds ahead is this value plus the
// delay.
CFAbsoluteTime CFAbsoluteTimeGetCurrent()
{
    return static_cast<double>(CFPlatformClock::NowNanoseconds()) / 1e9;
}

CFRunLoopRef CFRunLoopGetCurrent()
{
    return CFRunLoopObject::Current();
}

CFRunLoopRef CFRunLoopGetMain()
{
    return CFRunLoopObject::Main();
}

SInt32 CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled)
{
    // The loop is always the calling thread's own, made here if the thread had none.
    return CFRunLoopObject::Current()->Run(CFStringObject::UTF8Of(mode), SecondsToNanoseconds(seconds), returnAfterSourceHandled);
}

void CFRunLoopRun()
{
    for (;;) {
        // A timed-out run just starts again. With false as the last argument, Run doesn't return
        // for a handled source.
        const SInt32 result = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0e10, false);
        if (result == kCFRunLoopRunStopped || result == kCFRunLoopRunFinished)
            return;
    }
}

void CFRunLoopStop(CFRunLoopRef loop)
{
    if (loop != nullptr)
        loop->Stop();
}

void CFRunLoopWakeUp(CFRunLoopRef loop)
{
    if (loop != nullptr)
        loop->WakeUp();
}

// The new source takes its own hold on the context's info through the retain callback, if both are
// set, and drops it in its destructor. The caller owns one retain on the source; each loop entry
// adds another.
CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef, CFIndex order, CFRunLoopSourceContext* context)
{
    if (context == nullptr)
        return nullptr;
    return new CFRunLoopSourceObject(order, *context);
}

void CFRunLoopSourceSignal(CFRunLoopSourceRef source)
{
    if (source == nullptr)
        return;
    // Signal first, then wake: a loop woken earlier could look for signals, find none and go back
    // to sleep.
    source->Signal();
    CFRunLoopObject::WakeAll();
}

void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source)
{
    // This also waits for a callback running on another thread, so the caller must not hold a lock
    // that the callback needs. Loop entries are dropped at a later pass.
    if (source != nullptr)
        source->Invalidate();
}

Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source)
{
    return source != nullptr && source->IsValid();
}

void CFRunLoopAddSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFRunLoopMode mode)
{
    if (loop != nullptr)
        loop->AddSource(source, CFStringObject::UTF8Of(mode));
}

void CFRunLoopRemoveSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFRunLoopMode mode)
{
    if (loop != nullptr)
        loop->RemoveSource(source, CFStringObject::UTF8Of(mode));
}

Boolean CFRunLoopContainsSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFRunLoopMode mode)
{
    return loop != nullptr && loop->ContainsSource(source, CFStringObject::UTF8Of(mode));
}

CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef, CFAbsoluteTime fireDate, CFTimeInterval interval, CFOptionFlags,
                                       CFIndex order, CFRunLoopTimerCallBack callout, CFRunLoopTimerContext* context)
{
    // Stands in for a null context. The flags argument is ignored, and a negative or NaN interval
    // becomes 0.
    CFRunLoopTimerContext empty;
    return new CFRunLoopTimerObject(SecondsToNanoseconds(fireDate), SecondsToNanoseconds(interval), order, callout,
                                    context != nullptr ? *context : empty);
}

void CFRunLoopAddTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFRunLoopMode mode)
{
    if (loop != nullptr)
        loop->AddTimer(timer, CFStringObject::UTF8Of(mode));
}

void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer)
{
    if (timer != nullptr) {
        timer->Invalidate();
        // Lets a waiting loop drop the timer and work out its wait again, or finish if nothing is
        // left.
        CFRunLoopObject::WakeAll();
    }
}

Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer)
{
    return timer != nullptr && timer->IsValid();
}
