/*
 * Gives the time from the steady clock or from a manual counter, chosen by one atomic flag. Each
 * control call changes the clock first and then wakes all run loops, so that waiting ones look at
 * the new time.
 */
#include "platform/corefoundation/CFPlatformClock.h"

#include "platform/corefoundation/CFRunLoopObject.h"

#include <atomic>
#include <chrono>

namespace {

std::atomic<bool> sManual{false};
std::atomic<uint64_t> sManualNow{0};

} // namespace

uint64_t CFPlatformClock::NowNanoseconds()
{
    if (sManual.load(std::memory_order_acquire))
        return sManualNow.load(std::memory_order_acquire);
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

bool CFPlatformClock::IsManual()
{
    return sManual.load(std::memory_order_acquire);
}

void CFPlatformClock::UseManual(uint64_t startNanoseconds)
{
    // Stored before the flag: a reader that sees the flag set then also sees this start time.
    sManualNow.store(startNanoseconds, std::memory_order_release);
    sManual.store(true, std::memory_order_release);
    CFRunLoopObject::WakeAll();
}

void CFPlatformClock::UseSystem()
{
    sManual.store(false, std::memory_order_release);
    CFRunLoopObject::WakeAll();
}

void CFPlatformClock::Advance(uint64_t nanoseconds)
{
    sManualNow.fetch_add(nanoseconds, std::memory_order_acq_rel);
    CFRunLoopObject::WakeAll();
}
