/*
 * Averages levels by weight. Push blends values into a partial slot and moves it into the ring
 * once it is full, replacing the oldest slot when the ring has no room; without a ring, just the
 * latest level is held.
 */
#include "portable-core/sockets/decorators/CLevelAverage.h"

#include <algorithm>

CLevelAverage::CLevelAverage(int32_t capacity) : mCapacity(std::max(0, capacity))
{
    if (mCapacity > 0)
        mSlots.reset(new double[static_cast<size_t>(mCapacity)]());
}

void CLevelAverage::Push(double weight, double value)
{
    if (!(weight > 0.0))
        return;
    if (mCapacity == 0) {
        mPartial = value;
        mPartialWeight = std::min(weight, mSlotWeight);
        return;
    }
    // More than a full ring of weight: only the last ring's worth counts.
    const double most = mCapacity + mSlotWeight;
    if (weight > most) {
        std::fill(mSlots.get(), mSlots.get() + mCapacity, value);
        mFilled = mCapacity;
        mNext = 0;
        mPartial = value;
        mPartialWeight = 0.0;
        weight = std::min(weight - mCapacity * mSlotWeight, mSlotWeight);
        // Fall through with what is left for the partial slot.
    }
    while (weight > 0.0) {
        const double take = std::min(weight, mSlotWeight - mPartialWeight);
        // A partial slot of 0.2 with weight 0.5 that takes 0.25 of level 0.8 becomes 0.3 / 0.75 =
        // 0.4.
        mPartial = (mPartial * mPartialWeight + value * take) / (mPartialWeight + take);
        mPartialWeight += take;
        weight -= take;
        // Rounding can leave the summed weight a hair below a full slot; the tolerance completes
        // it anyway.
        if (mPartialWeight >= mSlotWeight * (1.0 - 1e-12)) {
            mSlots[mNext] = mPartial;
            mNext = mNext + 1 == mCapacity ? 0 : mNext + 1;
            mFilled = std::min(mFilled + 1, mCapacity);
            mPartial = 0.0;
            mPartialWeight = 0.0;
        }
    }
}

double CLevelAverage::GetValue() const
{
    const double total = mFilled + mPartialWeight;
    if (total <= 0.0)
        return 0.0;
    double sum = mPartial * mPartialWeight;
    // The ring fills from index 0, so the first mFilled slots are the valid ones.
    for (int32_t i = 0; i < mFilled; ++i)
        sum += mSlots[i];
    return sum / total;
}
