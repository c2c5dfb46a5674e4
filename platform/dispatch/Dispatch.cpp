/*
 * Queue calls skip null handles and pass work on through the virtual Submit with a due time on the
 * clock, so immediate, delayed and synchronous blocks share one path and one ordering. Source
 * calls forward to a shared timer object in the same way. Queues are raw pointers kept alive by
 * retain and release, while sources are shared pointers.
 */
#include "platform/dispatch/Dispatch.h"

#include "platform/corefoundation/CFPlatformClock.h"
#include "platform/dispatch/DispatchQueueObject.h"
#include "platform/dispatch/DispatchSerialQueueObject.h"
#include "platform/dispatch/DispatchSourceObject.h"

#include <condition_variable>
#include <mutex>

dispatch_queue_t dispatch_get_main_queue()
{
    return DispatchQueueObject::Main();
}

dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta)
{
    if (when == DISPATCH_TIME_FOREVER)
        return DISPATCH_TIME_FOREVER;
    const uint64_t base = when == DISPATCH_TIME_NOW ? CFPlatformClock::NowNanoseconds() : when;
    if (delta >= 0) {
        const auto step = static_cast<uint64_t>(delta);
        // Compared by subtraction because base + step could wrap. The cap is one below
        // DISPATCH_TIME_FOREVER, so a huge delay does not turn into never.
        return step >= DISPATCH_TIME_FOREVER - base ? DISPATCH_TIME_FOREVER - 1 : base + step;
    }
    // Adding 1 before negating keeps INT64_MIN from overflowing.
    const uint64_t back = static_cast<uint64_t>(-(delta + 1)) + 1;
    // Stops at 1 because 0 means now: from 100, a delta of -30 gives 70 and -100 gives 1.
    return back >= base ? 1 : base - back;
}

void dispatch_async(dispatch_queue_t queue, dispatch_block_t block)
{
    if (queue != nullptr)
        queue->Submit(CFPlatformClock::NowNanoseconds(), std::move(block));
}

void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block)
{
    if (queue == nullptr)
        return;
    // Left at 0, the block would sort ahead of blocks already waiting in a serial queue.
    queue->Submit(when == DISPATCH_TIME_NOW ? CFPlatformClock::NowNanoseconds() : when, std::move(block));
}

dispatch_source_t dispatch_source_create(dispatch_source_type_t, uintptr_t, unsigned long, dispatch_queue_t queue)
{
    if (queue == nullptr)
        return nullptr;
    return std::make_shared<DispatchSourceObject>(queue);
}

void dispatch_source_set_timer(const dispatch_source_t& source, dispatch_time_t start, uint64_t interval, uint64_t)
{
    if (source)
        source->SetTimer(start, interval);
}

void dispatch_source_set_event_handler(const dispatch_source_t& source, dispatch_block_t handler)
{
    if (source)
        source->SetEventHandler(std::move(handler));
}

void dispatch_resume(const dispatch_source_t& source)
{
    if (source)
        source->Resume();
}

void dispatch_source_cancel(const dispatch_source_t& source)
{
    if (source)
        source->Cancel();
}

long dispatch_source_testcancel(const dispatch_source_t& source)
{
    return source && source->IsCancelled() ? 1 : 0;
}

dispatch_queue_t dispatch_queue_create(const char* label, dispatch_queue_attr_t)
{
    return new DispatchSerialQueueObject(label != nullptr ? label : "");
}

const char* dispatch_queue_get_label(dispatch_queue_t queue)
{
    if (queue == nullptr)
        return "";
    // The pointer belongs to the queue's own string, so it is good only while the queue lives.
    if (auto* serial = dynamic_cast<DispatchSerialQueueObject*>(queue))
        return serial->GetLabel().c_str();
    return "com.apple.main-thread";
}

void dispatch_retain(dispatch_queue_t queue)
{
    if (queue != nullptr)
        queue->Retain();
}

void dispatch_release(dispatch_queue_t queue)
{
    if (queue != nullptr)
        queue->Release();
}

void dispatch_sync(dispatch_queue_t queue, dispatch_block_t block)
{
    if (queue == nullptr)
        return;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    // The wrapper is never empty, so Submit keeps it and the wait ends even when block is empty.
    queue->Submit(CFPlatformClock::NowNanoseconds(), [&] {
        if (block)
            block();
        // Notifying under the lock keeps the waiter from returning and destroying these locals
        // while the worker still uses them.
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        done.notify_one();
    });
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [&] { return finished; });
}
