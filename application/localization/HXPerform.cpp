/*
 * Funnels the shorter overloads into the last one, which cancels a matching pending perform and
 * then schedules a fresh one.
 */
#include "application/localization/HXPerform.h"

#include "platform/foundation/NSDelayedPerforming.h"
#include "platform/objc/NSObject.h"

void HXPerform::coalescedPerformSelector(const id& object, const SEL& selector)
{
    coalescedPerformSelector(object, selector, nullptr, 0);
}

void HXPerform::coalescedPerformSelector(const id& object, const SEL& selector, double delay)
{
    coalescedPerformSelector(object, selector, nullptr, delay);
}

void HXPerform::coalescedPerformSelector(const id& object, const SEL& selector, const id& argument, double delay)
{
    if (!object)
        return;
    // Must precede the scheduling, or it would cancel the new request too. With a delay of 0.5,
    // calls at 0, 0.2 and 0.4 give one perform at about 0.9.
    NSDelayedPerforming::cancelPreviousPerformRequests(object.get(), selector, argument);
    NSDelayedPerforming::performSelector(object, selector, argument, delay);
}
