/*
 * Queues deliveries from whichever thread posts them and runs them on the run loop that holds the
 * port's source. Post appends under the mutex and then signals the source; Perform empties the
 * queue one delivery at a time. Invalidate clears mValid, which stops both.
 */
#include "platform/iokit/IONotificationPortObject.h"

IONotificationPortObject::IONotificationPortObject()
{
    CFRunLoopSourceContext context;
    context.info = this;
    context.perform = &IONotificationPortObject::Perform;
    mSource = CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &context);
}

IONotificationPortObject::~IONotificationPortObject()
{
    Invalidate();
    CFRelease(mSource);
}

void IONotificationPortObject::Post(std::function<void()> delivery)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mValid)
            return;
        mQueue.push_back(std::move(delivery));
    }
    CFRunLoopSourceSignal(mSource);
}

void IONotificationPortObject::Invalidate()
{
    // Destroyed after the lock is released, so whatever the deliveries captured is not torn down
    // under mMutex.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mValid = false;
        dropped.swap(mQueue);
    }
    CFRunLoopSourceInvalidate(mSource);
}

bool IONotificationPortObject::IsValid()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mValid;
}

void IONotificationPortObject::Perform(void* info)
{
    // Held for the pass: a delivery may destroy the port.
    std::shared_ptr<IONotificationPortObject> port = static_cast<IONotificationPortObject*>(info)->weak_from_this().lock();
    if (!port)
        return;
    for (;;) {
        std::function<void()> delivery;
        {
            std::lock_guard<std::mutex> lock(port->mMutex);
            if (!port->mValid || port->mQueue.empty())
                return;
            delivery = std::move(port->mQueue.front());
            port->mQueue.pop_front();
        }
        // Runs unlocked, so a callback may post again or destroy the port; the next round checks
        // mValid anew.
        delivery();
    }
}
