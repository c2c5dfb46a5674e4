/*
 * Holds the process-wide HDR handler factory in an atomic pointer without owning it; release store
 * and acquire load let one thread install while others read.
 */
#include "engine/units/KTAVHDRHandlerFactoryInterface.h"

#include <atomic>

namespace {

std::atomic<const KTAVHDRHandlerFactoryInterface*> sInstalled{nullptr};

} // namespace

const KTAVHDRHandlerFactoryInterface* KTAVHDRHandlerFactoryInterface::GetInstalled()
{
    return sInstalled.load(std::memory_order_acquire);
}

void KTAVHDRHandlerFactoryInterface::Install(const KTAVHDRHandlerFactoryInterface* factory)
{
    sInstalled.store(factory, std::memory_order_release);
}
