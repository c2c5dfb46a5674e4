/*
 * Hashes a resampling filter description and moves it in and out of a holder made of atomic
 * fields. Load and Store handle the same four fields, each one atomic by itself.
 */
#include "portable-core/imageconversion/CResamplingFilterSpec.h"

uint32_t CResamplingFilterSpec::GetHash() const
{
    // The shifts spread the small counts over different bits; 4 taps contribute 128.
    return GetWindowFunctionID(mWindow) ^ (static_cast<uint32_t>(mPhaseCount) << 21) ^
           (static_cast<uint32_t>(mStep) << 10) ^ (static_cast<uint32_t>(mTapCount) << 5);
}

CResamplingFilterSpec CResamplingFilterSpec::Atomic::Load() const
{
    // Each acquire load pairs with the release store of the same field in Store.
    return {mWindow.load(std::memory_order_acquire), mPhaseCount.load(std::memory_order_acquire),
            mStep.load(std::memory_order_acquire), mTapCount.load(std::memory_order_acquire)};
}

void CResamplingFilterSpec::Atomic::Store(const CResamplingFilterSpec& spec)
{
    mWindow.store(spec.mWindow, std::memory_order_release);
    mPhaseCount.store(spec.mPhaseCount, std::memory_order_release);
    mStep.store(spec.mStep, std::memory_order_release);
    mTapCount.store(spec.mTapCount, std::memory_order_release);
}
