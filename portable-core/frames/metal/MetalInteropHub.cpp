/*
 * Keeps one process-wide getter in an atomic; the release store and acquire load let a thread that
 * sees the getter also see what was written before it was installed.
 */
#include "portable-core/frames/metal/MetalInteropHub.h"

#include <atomic>

namespace {

constinit std::atomic<MetalInteropHubGetter> gGetter{nullptr};

}  // namespace

void InstallMetalInteropHubGetter(MetalInteropHubGetter getter)
{
    gGetter.store(getter, std::memory_order_release);
}

UAbstractHubPtr GetMetalInteropHub(const CRelayLoggerPtr& logger)
{
    const MetalInteropHubGetter getter = gGetter.load(std::memory_order_acquire);
    return getter ? getter(logger) : nullptr;
}
