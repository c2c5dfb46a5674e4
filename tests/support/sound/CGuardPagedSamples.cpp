/*
 * Places each run near the end of one poisoned mapping, restoring the poison the previous run
 * disturbed, then scans both sides for changed bytes.
 */
#include "tests/support/sound/CGuardPagedSamples.h"

#include <cstring>
#include <stdexcept>

CGuardPagedSamples::CGuardPagedSamples(size_t capacity) : mMemory(capacity + 64)
{
    std::memset(mMemory.Begin(), kPoison, mMemory.Size());
    mPoisonedFrom = mMemory.Begin();
    // An empty run at the end lets PoisonIntact() scan the whole mapping before any Place().
    mRun = mMemory.End();
}

uint8_t* CGuardPagedSamples::Place(size_t bytes, int offsetMod16, const void* data)
{
    // The 64 spare bytes cover the alignment shift (up to 15) plus the 32 re-poisoned below start.
    if (bytes + 64 > mMemory.Size())
        throw std::length_error("run larger than the guarded mapping");
    uint8_t* end = mMemory.End();
    uint8_t* start = end - bytes;
    // If end is a multiple of 16, 10 bytes at offset 0 move back 6, leaving 6 slack bytes.
    const auto misplaced = static_cast<int>((reinterpret_cast<uintptr_t>(start) - offsetMod16) & 15);
    start -= misplaced;
    // Re-poison only what the previous run and its neighbourhood may have used.
    uint8_t* from = start - 32 < mPoisonedFrom ? start - 32 : mPoisonedFrom;
    std::memset(from, kPoison, static_cast<size_t>(end - from));
    mPoisonedFrom = start - 32;
    if (data != nullptr && bytes != 0)
        std::memcpy(start, data, bytes);
    mRun = start;
    mBytes = bytes;
    return start;
}

bool CGuardPagedSamples::PoisonIntact() const
{
    for (const uint8_t* p = mMemory.Begin(); p < mRun; ++p)
        if (*p != kPoison)
            return false;
    for (const uint8_t* p = mRun + mBytes; p < mMemory.End(); ++p)
        if (*p != kPoison)
            return false;
    return true;
}
