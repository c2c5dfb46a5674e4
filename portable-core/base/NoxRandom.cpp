/*
 * Loads the atomic hook once per draw, so a concurrent swap cannot null it between the test and
 * the call.
 */
#include "portable-core/base/NoxRandom.h"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<NoxRandomHook> gHook{nullptr};

} // namespace

uint32_t NoxRandom32()
{
    if (NoxRandomHook hook = gHook.load(std::memory_order_acquire))
        return hook();
    return arc4random();
}

NoxRandomHook NoxInstallRandomHook(NoxRandomHook hook)
{
    return gHook.exchange(hook, std::memory_order_acq_rel);
}
