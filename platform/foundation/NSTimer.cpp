#include "platform/foundation/NSTimer.h"

#include "platform/corefoundation/CFPlatformClock.h"
#include "platform/corefoundation/CFRunLoopTimerObject.h"

#include <cmath>

// The run loop's hold on the timer: dropped when the timer is invalidated or
// has fired for the last time, freed with the run-loop timer.
struct NSTimer::Holder {
    std::mutex mutex;
    std::shared_ptr<NSTimer> timer;
};

namespace {

uint64_t Nanoseconds(double seconds)
{
    if (!(seconds > 0))
        return 0;
    const double ns = seconds * 1e9;
    return ns >= 1.8e19 ? UINT64_MAX / 2 : static_cast<uint64_t>(ns);
}

void ReleaseHolder(const void* info)
{
    delete static_cast<const NSTimer::Holder*>(info);
}

} // namespace

NSTimer::NSTimer(double interval, bool repeats, Block block)
    : mInterval(interval), mRepeats(repeats), mBlock(std::move(block))
{
}

NSTimer::~NSTimer()
{
    if (mTimer != nullptr) {
        mTimer->Invalidate();
        CFRelease(mTimer);
    }
}

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double seconds, bool repeats, Block block)
{
    return scheduledTimer(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode, seconds, repeats, std::move(block));
}

std::shared_ptr<NSTimer> NSTimer::scheduledTimer(CFRunLoopRef loop, CFRunLoopMode mode, double seconds,
                                                 bool repeats, Block block)
{
    std::shared_ptr<NSTimer> timer(new NSTimer(seconds, repeats, std::move(block)));
    // A repeating timer needs a positive interval; the platform's least is 0.1 ms.
    const uint64_t delay = Nanoseconds(seconds);
    const uint64_t interval = repeats ? std::max<uint64_t>(delay, 100'000) : 0;
    auto* holder = new Holder();
    holder->timer = timer;
    timer->mHolder = holder;
    CFRunLoopTimerContext context;
    context.info = holder;
    context.release = ReleaseHolder;
    const uint64_t now = CFPlatformClock::NowNanoseconds();
    const uint64_t due = delay > UINT64_MAX - now ? UINT64_MAX : now + delay;
    timer->mTimer = new CFRunLoopTimerObject(due, interval, 0, Fire, context);
    CFRunLoopAddTimer(loop, timer->mTimer, mode);
    return timer;
}

void NSTimer::Fire(CFRunLoopTimerRef, void* info)
{
    auto* holder = static_cast<Holder*>(info);
    std::shared_ptr<NSTimer> timer;
    {
        std::lock_guard<std::mutex> lock(holder->mutex);
        timer = holder->timer;
    }
    if (!timer || !timer->isValid())
        return;
    if (timer->mBlock)
        timer->mBlock(*timer);
    if (!timer->mRepeats)
        timer->invalidate();
}

void NSTimer::invalidate()
{
    if (mTimer == nullptr)
        return;
    mTimer->Invalidate();
    std::shared_ptr<NSTimer> self;
    std::lock_guard<std::mutex> lock(mHolder->mutex);
    self.swap(mHolder->timer);
}

bool NSTimer::isValid() const
{
    return mTimer != nullptr && mTimer->IsValid();
}

ObjCClass* NSTimer::objcClass() const
{
    static ObjCClass* const sClass = ObjCClass::Register("NSTimer", nullptr);
    return sClass;
}
