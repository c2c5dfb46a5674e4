/*
 * Splits interleaved chroma rows into a small buffer, skipping the split when the slot for that
 * row index already holds it.
 */
#include "portable-core/imageconversion/kernels/SemiPlanarChromaRows.h"

#include <cstddef>

// mBytes is sized from the clamped members, so it must stay declared after them.
SemiPlanarChromaRows::SemiPlanarChromaRows(int slots, int32_t pairs, bool crFirst)
    : mSlots(slots < 1 ? 1 : slots > 4 ? 4 : slots),
      mPairs(pairs > 0 ? pairs : 0),
      mCrFirst(crFirst),
      mBytes(static_cast<size_t>(mSlots) * 2 * static_cast<size_t>(mPairs))
{
}

SemiPlanarChromaRows::Split SemiPlanarChromaRows::Get(const MatrixRowRunner& runner, int32_t index,
                                                      const uint8_t* row)
{
    // With 4 slots, row 5 reuses slot 1, overwriting the samples earlier returned for row 1.
    const int slot = index % mSlots;
    uint8_t* const cb = mBytes.data() + static_cast<size_t>(slot) * 2 * static_cast<size_t>(mPairs);
    uint8_t* const cr = cb + mPairs;
    if (mIndex[slot] != index && mPairs > 0) {
        QVByteRowArgs split;
        split.a = row;
        split.out0 = mCrFirst ? cr : cb;
        split.out1 = mCrFirst ? cb : cr;
        split.width = mPairs;
        runner.Deinterleave(split);
        mIndex[slot] = index;
    }
    return {cb, cr};
}
