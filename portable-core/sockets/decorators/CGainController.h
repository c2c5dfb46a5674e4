#pragma once

#include <cstdint>

#include "portable-core/sockets/adapters/CGainRampState.h"
#include "portable-core/sockets/decorators/CAmplitudeMeterSet.h"
#include "portable-core/sockets/decorators/CGainControllerParams.h"
#include "portable-core/sockets/decorators/CLevelAverage.h"

// One controller of the automatic gain control: watches the loudest
// channel's level (peak or RMS, averaged and gated as its parameters say),
// turns active and inactive with hysteresis, and sets its ramp state's
// targets: the active gain (or target level / level) while active, 1.0 while
// inactive.
struct CGainController {
    // Refused (kSocketParameterError): averaging shorter than one slot.
    explicit CGainController(const CGainControllerParams& params);

    // Updates the decision and the targets from the meter's records.
    void UpdateGainController(const CAmplitudeMeterSet& meter);

    CGainControllerParams mParams;
    CGainRampState mState;
    CLevelAverage mAverage;
    double mLastLevel = 0.0;
    double mSmoothedLevel = 0.0;
    int32_t mActive = 0;
};
