/*
 * Keeps the one process-wide platform pointer, unowned, in an atomic: the exchange publishes a
 * finished object, and the acquiring load sees it whole.
 */
#include "engine/buffers/KTAVGPUPlatformInterface.h"

#include <atomic>

namespace {

std::atomic<KTAVGPUPlatformInterface*> sInstalled{nullptr};

} // namespace

KTAVGPUPlatformInterface* KTAVGPUPlatformInterface::GetInstalled()
{
    return sInstalled.load(std::memory_order_acquire);
}

KTAVGPUPlatformInterface* KTAVGPUPlatformInterface::Install(KTAVGPUPlatformInterface* platform)
{
    return sInstalled.exchange(platform, std::memory_order_acq_rel);
}
