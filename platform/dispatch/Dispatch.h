#pragma once

// The dispatch stand-in: the main queue, whose work runs on the main thread
// while it runs its run loop, with delayed work on the run-loop clock.
// Blocks are std::function objects.

#include <cstdint>
#include <functional>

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
// when (or now) moved by delta nanoseconds, clamped to the clock's range.
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta);
// Runs block on the queue as soon as it can.
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);
// Runs block on the queue once when has passed; blocks due at the same time
// run in the order submitted. DISPATCH_TIME_FOREVER never runs.
void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block);
