#pragma once

#include "engine/processing/CNoxAudioFilter_RmsMeasurement.h"

#include <cstdint>

// The states of an automatic ducker. Fade-out and fade-in are named only:
// no transition enters or leaves them.
enum DuckingState : int32_t {
    DUCKING_OFF = 0,
    DUCKING_FADE_OUT = 1,
    DUCKING_ON = 2,
    WAIT_FOR_DUCKING_OFF = 3,
    DUCKING_FADE_IN = 4,
};

// Tracks whether a signal is present: on once the mean square rises above
// the threshold, off again after the hold length of samples at or below it.
// Samples pass unchanged.
class CNoxAudioFilter_AutoDucking : public CNoxAudioFilter_RmsMeasurement {
public:
    CNoxAudioFilter_AutoDucking(int windowMs, const RateAndChannels& stream);

    double Process(double sample) override;

    // Threshold as a power from dB; hold in interleaved samples; counter 0.
    void SetHoldAndThreshold(int holdMs, float thresholdDB);

    int32_t GetState() const { return mState; }
    int32_t GetHoldLength() const { return mHoldLength; }
    int32_t GetCounter() const { return mCounter; }
    double GetThreshold() const { return mThreshold; }

private:
    double mThreshold;
    int32_t mHoldLength;
    int32_t mCounter = 0;
    int32_t mState = DUCKING_OFF;
};

// "DUCKING_OFF" ... "DUCKING_FADE_IN", or with shortForm "OFF" ... "FADE IN";
// "???" for any other state.
const char* GetDuckingStateName(int32_t state, bool shortForm);
