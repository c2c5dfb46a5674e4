#pragma once

#include <cstdint>

#include "portable-core/sound/SoundLoopsRecords.h"

// What every polyphase variant does around its arithmetic: checks the record,
// then walks the phases, moving the input on one frame per wrap.

namespace soundloops {

struct FilterSetup {
    int32_t frames = 0;
    int32_t phases = 0;
    int32_t step = 0;
    int32_t taps = 0;
    int64_t phase = 0;
    int64_t position = 0;  // input frames moved on
    const float* table = nullptr;

    // False (and nothing produced) for no frames, and for a table or phase
    // that cannot be walked: no rows, a negative step or a phase outside the
    // rows would loop forever or read outside the table.
    bool Begin(SoundLoopsResampleParams* r)
    {
        r->mProduced = 0;
        frames = r->mFrameCount;
        if (frames <= 0 || r->mCoefficients == nullptr || r->mDestination == nullptr)
            return false;
        phases = r->mCoefficients->mPhaseCount;
        step = r->mCoefficients->mStep;
        taps = r->mCoefficients->mTapCount;
        phase = r->mPhase;
        table = static_cast<const float*>(r->mCoefficients->mTable);
        if (phases <= 0 || step < 0 || phase < 0 || phase >= phases)
            return false;
        return taps <= 0 || (table != nullptr && r->mSource != nullptr);
    }
    const float* Row() const { return table + static_cast<int64_t>(phase) * taps; }
    void Step()
    {
        phase += step;
        while (phase >= phases) {
            phase -= phases;
            ++position;
        }
    }
};

}  // namespace soundloops
