#pragma once

#include <memory>
#include <vector>

#include "portable-core/sockets/decorators/CGainController.h"
#include "portable-core/sockets/decorators/TAmplitudeMeasuringSocket.h"

// A sound pull decorator that measures the level of what it reads and steers
// its gain: each controller sets ramp targets from the meter's records, and
// their ramps are combined and applied in place by RunGainRamps, in pieces
// that end at every multiple of the period, where the records are cleared.
class CAutomaticGainControlSocket : public TAmplitudeMeasuringSocket<CSoundForwardPullSocket> {
public:
    // Throws kNoxResultInvalidPointer for a null upstream; kSocketParameterError
    // for a group length the meter refuses, a period below 1 frame, averaging
    // shorter than 1/32 s, a threshold at or above 0 dB, channels outside 1
    // to 8, or a controller count outside 0 to 256 (or without parameters).
    CAutomaticGainControlSocket(const CCountedPtr<CSoundPullSocket>& upstream, int controllerCount,
                                const CGainControllerParams* params, int period, int framesPerGroup,
                                double limiterThresholdDb);
    ~CAutomaticGainControlSocket() override;

    static double DecibelsToPowerRatio(double db);
    // 10 log10(ratio), or the floor for ratios at or below 0 and levels below it.
    static double PowerRatioToDecibels(double ratio, double floor);

    int GetControllerCount() const { return mControllerCount; }
    const CGainController& GetController(int index) const { return *mControllers[index]; }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;

private:
    double mLimiterThreshold;
    Int64 mPosition = 0;
    std::vector<std::unique_ptr<CGainController>> mControllers;
    std::vector<CGainRampState*> mStates;
    int32_t mControllerCount;
    int32_t mPeriod;
};
