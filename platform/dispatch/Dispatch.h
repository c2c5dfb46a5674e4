#pragma once

// The dispatch stand-in: the main queue, whose work runs on the main thread
// while it runs its run loop, with delayed work on the run-loop clock.
// Blocks are std::function objects.

#include <cstdint>
#include <functional>
#include <memory>

class DispatchQueueObject;
using dispatch_queue_t = DispatchQueueObject*;
using dispatch_block_t = std::function<void()>;
// Nanoseconds of the run-loop clock; DISPATCH_TIME_NOW stands for the moment
// of the call that reads it.
using dispatch_time_t = uint64_t;

inline constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
inline constexpr dispatch_time_t DISPATCH_TIME_FOREVER = ~0ull;
inline constexpr int64_t NSEC_PER_SEC = 1'000'000'000;
inline constexpr int64_t NSEC_PER_MSEC = 1'000'000;
inline constexpr int64_t NSEC_PER_USEC = 1'000;

dispatch_queue_t dispatch_get_main_queue();

// Serial queues: each runs its blocks one at a time, in order, on a thread of
// its own. Made with one reference; the last dispatch_release lets the queue
// finish the blocks it holds and then end. The attribute is recorded only.
using dispatch_queue_attr_t = const void*;
inline constexpr dispatch_queue_attr_t DISPATCH_QUEUE_SERIAL = nullptr;
dispatch_queue_t dispatch_queue_create(const char* label, dispatch_queue_attr_t attr);
// The label given at creation ("com.apple.main-thread" for the main queue).
const char* dispatch_queue_get_label(dispatch_queue_t queue);
// Counting of queues; the main queue is not counted. Null is ignored.
void dispatch_retain(dispatch_queue_t queue);
void dispatch_release(dispatch_queue_t queue);
// Runs block on the queue and waits until it has run. As with any serial
// queue, calling it from a block of the same queue never returns.
void dispatch_sync(dispatch_queue_t queue, dispatch_block_t block);
// when (or now) moved by delta nanoseconds, clamped to the clock's range.
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta);
// Runs block on the queue as soon as it can.
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);
// Runs block on the queue once when has passed; blocks due at the same time
// run in the order submitted. DISPATCH_TIME_FOREVER never runs.
void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block);

// Dispatch sources: only timer sources, whose handler runs on the source's
// queue when the timer is due. A source is made suspended; dispatch_resume
// starts it. After dispatch_source_cancel the handler never runs again and
// is released.
class DispatchSourceObject;
using dispatch_source_t = std::shared_ptr<DispatchSourceObject>;

enum class dispatch_source_type_t { timer };
inline constexpr dispatch_source_type_t DISPATCH_SOURCE_TYPE_TIMER = dispatch_source_type_t::timer;

dispatch_source_t dispatch_source_create(dispatch_source_type_t type, uintptr_t handle, unsigned long mask,
                                         dispatch_queue_t queue);
// First due at start, then every interval nanoseconds; DISPATCH_TIME_FOREVER
// as interval makes a one-shot timer. Leeway is accepted and not used.
void dispatch_source_set_timer(const dispatch_source_t& source, dispatch_time_t start, uint64_t interval,
                               uint64_t leeway);
void dispatch_source_set_event_handler(const dispatch_source_t& source, dispatch_block_t handler);
void dispatch_resume(const dispatch_source_t& source);
void dispatch_source_cancel(const dispatch_source_t& source);
long dispatch_source_testcancel(const dispatch_source_t& source);
