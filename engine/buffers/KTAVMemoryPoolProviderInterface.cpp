/*
 * Keeps one process-wide provider pointer without owning it; Install's release store pairs with
 * GetInstalled's acquire load, so readers see a fully built provider.
 */
#include "engine/buffers/KTAVMemoryPoolProviderInterface.h"

#include <atomic>

namespace {

std::atomic<KTAVMemoryPoolProviderInterface*> sInstalled{nullptr};

} // namespace

KTAVMemoryPoolProviderInterface* KTAVMemoryPoolProviderInterface::GetInstalled()
{
    return sInstalled.load(std::memory_order_acquire);
}

void KTAVMemoryPoolProviderInterface::Install(KTAVMemoryPoolProviderInterface* provider)
{
    sInstalled.store(provider, std::memory_order_release);
}
