/*
 * Applies a gain to each sample and meters the result with a peak that rises at once and falls in
 * small steps. Process feeds the held peak, which the level getters read without changing it.
 */
#include "engine/processing/CNoxAudioFilter_Level.h"

#include <cmath>

namespace {

constexpr double kFloorDB = -144.0;
// 0.01 dB per step until the owner sets its own fall rate.
constexpr float kDefaultDecreaseDB = 0.01f;

} // namespace

CNoxAudioFilter_Level::CNoxAudioFilter_Level(int sampleRate)
    : mBlockLength(sampleRate > 0 ? static_cast<uint32_t>(sampleRate / 1000) : 0),
      mDecayFactor(std::pow(10.0f, kDefaultDecreaseDB / -20.0f))
{
}

double CNoxAudioFilter_Level::Process(double sample)
{
    const double y = sample * mGain;
    const double v = std::fabs(y);
    // At 48000 Hz the block is 48: counts 0 to 47 only raise the peak, and the 49th sample takes
    // the fall step and restarts the count.
    const uint32_t c = mSampleCounter++;
    if (c < mBlockLength) {
        if (v > mHeldPeak)
            mHeldPeak = v;
    } else {
        mSampleCounter = 0;
        if (v < mHeldPeak)
            mHeldPeak *= mDecayFactor;
        else
            mHeldPeak = v;
    }
    return y;
}

void CNoxAudioFilter_Level::Reset()
{
    // Gain and fall rate survive a reset.
    mSampleCounter = 0;
    mHeldPeak = 0.0;
}

double CNoxAudioFilter_Level::GetLevel() const
{
    return mHeldPeak;
}

double CNoxAudioFilter_Level::GetLevelDB() const
{
    return ToDecibels(mHeldPeak);
}

void CNoxAudioFilter_Level::SetDecreaseValue(double decibelsPerStep)
{
    // The decibels become a factor per step: 6 gives about 0.5, and 0 holds the peak.
    mDecayFactor = std::pow(10.0f, static_cast<float>(decibelsPerStep) / -20.0f);
}

double CNoxAudioFilter_Level::GetGain() const
{
    return mGain;
}

void CNoxAudioFilter_Level::SetGain(double gain)
{
    if (gain >= 0.0 && gain <= 1.0)
        mGain = gain;
}

double CNoxAudioFilter_Level::ToDecibels(double level)
{
    // Written negated so that NaN also yields the floor.
    if (!(level > 0.0))
        return kFloorDB;
    const double decibels = 20.0f * std::log10(static_cast<float>(level));
    return decibels < kFloorDB ? kFloorDB : decibels;
}
