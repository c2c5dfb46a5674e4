#include "application/localization/HXAsyncBlocks.h"

#include "application/localization/HXAssociatedObjects.h"
#include "application/localization/NSStringHXFoundation.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NSMutableDictionary.h"

#include <cmath>
#include <memory>

namespace {

const std::string kTimersKey = "object_block_timers";

// The timers are held weakly: the dictionary does not keep them alive.
using WeakTimer = std::weak_ptr<DispatchSourceObject>;

int64_t DelayNanoseconds(double delay)
{
    // Truncated to whole nanoseconds; a delay that is no number runs at once.
    if (std::isnan(delay))
        return 0;
    const double ns = std::trunc(delay * 1e9);
    if (ns >= 9.2e18)
        return INT64_MAX;
    if (ns <= -9.2e18)
        return INT64_MIN + 1;
    return static_cast<int64_t>(ns);
}

void CancelIn(NSMutableDictionary& timers, const std::string& identifier)
{
    std::any entry = timers.objectForKey(identifier);
    const auto* weak = std::any_cast<WeakTimer>(&entry);
    if (weak == nullptr)
        return;
    if (auto timer = weak->lock())
        dispatch_source_cancel(timer);
    timers.removeObjectForKey(identifier);
}

} // namespace

std::string HXAsyncBlocks::perform(const id& object, Block block, double delay)
{
    if (!object)
        return {};
    auto timers = HXAssociatedObjects::associatedValueForKey<std::shared_ptr<NSMutableDictionary>>(*object, kTimersKey);
    if (!timers) {
        timers = std::make_shared<NSMutableDictionary>();
        HXAssociatedObjects::setAssociatedObject(*object, timers, kTimersKey);
    }
    const std::string identifier = NSStringToUTF8(NSStringHXFoundation::uuid());
    dispatch_source_t timer = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, dispatch_get_main_queue());
    dispatch_source_set_timer(timer, dispatch_time(DISPATCH_TIME_NOW, DelayNanoseconds(delay)), DISPATCH_TIME_FOREVER,
                              0);
    // The handler holds the block, the object, the timer and the dictionary
    // until it has run or the timer is cancelled.
    dispatch_source_set_event_handler(timer, [block = std::move(block), object, timer, timers, identifier] {
        if (block)
            block(*object);
        dispatch_source_cancel(timer);
        timers->removeObjectForKey(identifier);
    });
    timers->setObject(WeakTimer(timer), identifier);
    dispatch_resume(timer);
    return identifier;
}

void HXAsyncBlocks::cancelPerformBlockWithIdentifier(NSObject& object, const std::string& identifier)
{
    // Cancelling may release the last hold on the object: keep it to the end.
    const id keep = object.weak_from_this().lock();
    auto timers = HXAssociatedObjects::associatedValueForKey<std::shared_ptr<NSMutableDictionary>>(object, kTimersKey);
    if (timers)
        CancelIn(*timers, identifier);
}

void HXAsyncBlocks::cancelPerformBlocks(NSObject& object)
{
    const id keep = object.weak_from_this().lock();
    auto timers = HXAssociatedObjects::associatedValueForKey<std::shared_ptr<NSMutableDictionary>>(object, kTimersKey);
    if (!timers)
        return;
    for (const auto& identifier : timers->allKeys())
        CancelIn(*timers, identifier);
}
