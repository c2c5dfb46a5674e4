/*
 * Holds the one process-wide factory pointer; Get's acquire load pairs with Install's exchange, so
 * a thread that sees a factory sees it fully built.
 */
#include "portable-core/sockets/core/CSoundSocketFactory.h"

#include <atomic>

namespace {

std::atomic<CSoundSocketFactory*> gFactory{nullptr};

} // namespace

CSoundSocketFactory* CSoundSocketFactory::Get()
{
    return gFactory.load(std::memory_order_acquire);
}

CSoundSocketFactory* CSoundSocketFactory::Install(CSoundSocketFactory* factory)
{
    return gFactory.exchange(factory, std::memory_order_acq_rel);
}
