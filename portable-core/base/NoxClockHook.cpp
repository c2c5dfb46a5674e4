/*
 * Keeps the process-wide clock hook in one atomic pointer, exchanged as a whole and read with
 * acquire ordering.
 */
#include "portable-core/base/NoxClockHook.h"

#include <atomic>

namespace {
std::atomic<INoxClockHook*> gClockHook{nullptr};
}

INoxClockHook* NoxGetClockHook()
{
    return gClockHook.load(std::memory_order_acquire);
}

INoxClockHook* NoxInstallClockHook(INoxClockHook* hook)
{
    return gClockHook.exchange(hook, std::memory_order_acq_rel);
}
