#pragma once

#include <cstdint>

// Per-channel gain ramps of one gain source: for each of 8 channel slots the
// gain to reach, how fast, and the gain reached so far. The owner sets the
// targets, rates and kind; only RunGainRamps moves the current gains.
struct CGainRampState {
    // Targets, rates, current gains and steps of 1.0, multiplicative ramps.
    CGainRampState();
    // Targets and current gains of 10^(0.1 * gainDb), otherwise as above.
    explicit CGainRampState(double gainDb);

    // Every target becomes 10^(0.1 * gainDb) (exactly 1.0 for 0 dB); a rate
    // above 0 dB sets every rate to 10^(0.1 * rateDb), otherwise the rates
    // stay; linear picks the ramp kind.
    void SetTargetGain(bool linear, double gainDb, double rateDb);
    // Target k takes gainsDb[k % channels] by the same rule.
    void SetTargetGains(int channels, const double* gainsDb, bool linear, double rateDb);
    // Targets, rates and ramp kind of setting; the current gains and steps stay.
    void TakeTargets(const CGainRampState& setting);

    // The factor of a gain in decibels, as the setters compute it.
    static double GainFromDecibels(double db);

    double mTargetGain[8];
    // Gain units per second (linear), or the factor per second (multiplicative).
    double mRampRate[8];
    int32_t mLinear;
    double mCurrentGain[8];
    // The runner's working value: the per-frame step of the ramp under way.
    double mRampStep[8];
};
