#pragma once

#include "portable-core/sound/CSampleFunnel.h"

#include <cstdint>

// One channel's gain and peak meter: every sample is multiplied by the gain,
// and the held peak of the results falls by a fixed factor once per block of
// sample rate / 1000 samples (the fall step comes on every (block + 1)-th
// sample). Used under its owner's lock.
class CNoxAudioFilter_Level : public CSampleFunnel::Filter {
public:
    explicit CNoxAudioFilter_Level(int sampleRate);

    // The sample times the gain, measured.
    double Process(double sample) override;

    // Counter and held peak back to 0.
    virtual void Reset();
    // Held peak, linear (1.0 = full scale).
    virtual double GetLevel() const;
    // 20 log10 of the held peak in single precision, never below -144.
    virtual double GetLevelDB() const;
    // Fall per step in dB.
    virtual void SetDecreaseValue(double decibelsPerStep);
    virtual double GetGain() const;
    // Taken only within [0, 1].
    virtual void SetGain(double gain);

    // Decibels of a linear level in single precision, -144 for 0 and below.
    static double ToDecibels(double level);

private:
    uint32_t mBlockLength;
    uint32_t mSampleCounter = 0;
    double mHeldPeak = 0.0;
    double mDecayFactor;
    double mGain = 1.0;
};
