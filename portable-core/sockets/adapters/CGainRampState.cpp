/*
 * Keeps target gains, ramp rates and current gains for eight slots; setters change targets and
 * rates but leave the current gains alone.
 */
#include "portable-core/sockets/adapters/CGainRampState.h"

#include <algorithm>
#include <cmath>

CGainRampState::CGainRampState() : CGainRampState(0.0) {}

CGainRampState::CGainRampState(double gainDb) : mLinear(0)
{
    const double gain = GainFromDecibels(gainDb);
    for (int k = 0; k < 8; ++k) {
        mTargetGain[k] = gain;
        mRampRate[k] = 1.0;
        mCurrentGain[k] = gain;
        mRampStep[k] = 1.0;
    }
}

double CGainRampState::GainFromDecibels(double db)
{
    // Decibels are taken as a power ratio: 10 dB gives 10, 20 dB gives 100.
    return db == 0.0 ? 1.0 : std::pow(10.0, 0.1 * db);
}

void CGainRampState::SetTargetGain(bool linear, double gainDb, double rateDb)
{
    SetTargetGains(1, &gainDb, linear, rateDb);
}

void CGainRampState::SetTargetGains(int channels, const double* gainsDb, bool linear, double rateDb)
{
    if (channels < 1 || !gainsDb)
        return;
    const double rate = rateDb > 0.0 ? GainFromDecibels(rateDb) : 0.0;
    // Fewer gains repeat across the slots: two gains alternate between even and odd. A rate of 0
    // or less keeps the old rates.
    for (int k = 0; k < 8; ++k) {
        mTargetGain[k] = GainFromDecibels(gainsDb[k % channels]);
        if (rateDb > 0.0)
            mRampRate[k] = rate;
    }
    mLinear = linear ? 1 : 0;
}

void CGainRampState::TakeTargets(const CGainRampState& setting)
{
    std::copy(setting.mTargetGain, setting.mTargetGain + 8, mTargetGain);
    std::copy(setting.mRampRate, setting.mRampRate + 8, mRampRate);
    mLinear = setting.mLinear;
}
