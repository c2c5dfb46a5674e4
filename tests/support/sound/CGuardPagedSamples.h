#pragma once

#include <cstddef>
#include <cstdint>

#include "tests/support/GuardedMemory.h"

// One mapping between two pages without access, in which a test places a run
// of bytes at a chosen address modulo 16, ending as close to the trailing
// guard page as that allows (0 to 15 slack bytes). Everything around the run
// is poisoned, so a kernel that writes outside it is caught by
// PoisonIntact() and one that reads past its end faults when the slack is 0.
class CGuardPagedSamples {
public:
    static constexpr uint8_t kPoison = 0xA5;

    explicit CGuardPagedSamples(size_t capacity = 16384);
    CGuardPagedSamples(const CGuardPagedSamples&) = delete;
    CGuardPagedSamples& operator=(const CGuardPagedSamples&) = delete;

    // A run of bytes starting at offsetMod16 modulo 16; its bytes copy data
    // (poison when data is null). Invalidates the previous run.
    uint8_t* Place(size_t bytes, int offsetMod16, const void* data = nullptr);

    uint8_t* Run() const { return mRun; }
    size_t RunBytes() const { return mBytes; }
    // True when no byte outside the current run differs from the poison.
    bool PoisonIntact() const;

private:
    GuardedMemory mMemory;
    uint8_t* mRun = nullptr;
    size_t mBytes = 0;
    uint8_t* mPoisonedFrom = nullptr;
};
