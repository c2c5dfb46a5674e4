/*
 * Performs selectors after a delay by pairing each request with a one-shot timer on the calling
 * thread's run loop. The pending requests sit in a thread-local list, so no lock is needed. A
 * request leaves the list by being performed, cancelled or dropped at thread exit, and each of
 * these ways releases the timer reference that the request owns.
 */
#include "platform/foundation/NSDelayedPerforming.h"

#include "platform/corefoundation/CFPlatformClock.h"
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/corefoundation/CFRunLoopTimerObject.h"
#include "platform/objc/NSObject.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct Request {
    id target;
    SEL selector;
    id argument;
    CFRunLoopTimerObject* timer = nullptr;
};

// The calling thread's pending requests; only that thread's run loop
// performs them, so only that thread touches the list.
struct ThreadRequests {
    std::vector<std::shared_ptr<Request>> list;
    ~ThreadRequests()
    {
        for (auto& request : list) {
            request->timer->Invalidate();
            CFRelease(request->timer);
        }
    }
};

ThreadRequests& Requests()
{
    thread_local ThreadRequests tRequests;
    return tRequests;
}

void Perform(CFRunLoopTimerRef timer, void*)
{
    auto& list = Requests().list;
    // The timer's address identifies the request, which is why the timer needs no context info.
    auto it = std::find_if(list.begin(), list.end(), [timer](const auto& request) { return request->timer == timer; });
    if (it == list.end())
        return;
    // This reference keeps the target and argument alive once the list entry is gone. Erasing
    // comes before the perform, so the selector may add or cancel requests without disturbing an
    // iterator in use here.
    std::shared_ptr<Request> request = *it;
    list.erase(it);
    CFRelease(request->timer);
    request->target->performSelector(request->selector, {request->argument});
}

bool ArgumentsEqual(const id& a, const id& b)
{
    // Two nulls match, a null and an object do not; isEqual is called only with both present.
    if (!a || !b)
        return !a && !b;
    return a->isEqual(b.get());
}

void Cancel(const std::function<bool(const Request&)>& matches)
{
    // Keeps the removed requests alive until the list is consistent again, since releasing a
    // target may run a destructor that cancels requests in turn.
    std::vector<std::shared_ptr<Request>> cancelled;
    auto& list = Requests().list;
    auto it = std::stable_partition(list.begin(), list.end(), [&](const auto& request) { return !matches(*request); });
    cancelled.assign(std::make_move_iterator(it), std::make_move_iterator(list.end()));
    list.erase(it, list.end());
    for (auto& request : cancelled) {
        request->timer->Invalidate();
        CFRelease(request->timer);
    }
}

} // namespace

void NSDelayedPerforming::performSelector(const id& target, const SEL& selector, const id& argument, double delay)
{
    if (!target)
        return;
    auto request = std::make_shared<Request>();
    request->target = target;
    request->selector = selector;
    request->argument = argument;
    uint64_t wait = 0;
    // Seconds become nanoseconds: 0.25 gives 250000000. Zero, negative and NaN delays leave the
    // wait at 0. The cap avoids casting a double too large for 64 bits, which is undefined.
    if (delay > 0)
        wait = delay * 1e9 >= 1.8e19 ? UINT64_MAX / 2 : static_cast<uint64_t>(delay * 1e9);
    const uint64_t now = CFPlatformClock::NowNanoseconds();
    // Saturates instead of wrapping round, which would make a far-off request due at once.
    const uint64_t due = wait > UINT64_MAX - now ? UINT64_MAX : now + wait;
    request->timer = new CFRunLoopTimerObject(due, 0, 0, Perform, CFRunLoopTimerContext{});
    // Listed before the timer is added, because Perform ignores a timer it cannot find in the
    // list.
    Requests().list.push_back(request);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), request->timer, kCFRunLoopDefaultMode);
}

void NSDelayedPerforming::cancelPreviousPerformRequests(const NSObject* target, const SEL& selector,
                                                        const id& argument)
{
    Cancel([&](const Request& request) {
        return request.target.get() == target && request.selector == selector &&
               ArgumentsEqual(request.argument, argument);
    });
}

void NSDelayedPerforming::cancelPreviousPerformRequests(const NSObject* target)
{
    Cancel([&](const Request& request) { return request.target.get() == target; });
}

size_t NSDelayedPerforming::pendingRequestCount()
{
    return Requests().list.size();
}
