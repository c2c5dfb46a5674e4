#include "portable-core/base/NOXResultNameProvider.h"

#include <atomic>

namespace {
// Constant-initialised, so providers registering from any module's static
// initialisers find it ready.
std::atomic<NOXResultNameProvider*> gResultNameProviders{nullptr};
}

NOXResultNameProvider::NOXResultNameProvider(int32_t firstFacility, int32_t endFacility)
    : mFirstFacility(firstFacility < 0 ? 0 : firstFacility),
      mEndFacility(endFacility >= 0 ? endFacility : (firstFacility < 0 ? 8192 : firstFacility + 1))
{
    NOXResultNameProvider* head = gResultNameProviders.load(std::memory_order_relaxed);
    do {
        mNext = head;
    } while (!gResultNameProviders.compare_exchange_weak(head, this, std::memory_order_release,
                                                         std::memory_order_relaxed));
}

// Providers are never taken out one by one: any provider going away at exit
// empties the whole list, so no lookup walks into a destroyed provider.
NOXResultNameProvider::~NOXResultNameProvider()
{
    gResultNameProviders.store(nullptr, std::memory_order_release);
}

NOXResultNameProvider* NOXResultNameProvider::Head()
{
    return gResultNameProviders.load(std::memory_order_acquire);
}
