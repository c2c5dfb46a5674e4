/*
 * Detects signal presence with a small state machine that runs once per interleaved sample on the
 * mean square kept by the base class. A loud level switches it on at once, while a quiet one must
 * last through a counted hold before it switches off. The audio itself is returned untouched, so
 * the result is read through the state.
 */
#include "engine/processing/CNoxAudioFilter_AutoDucking.h"

#include <cmath>

namespace {

// The power of a level in dB: the amplitude in single precision, squared.
double PowerOfDecibels(float decibels)
{
    // Squared so it compares directly with a mean square, with no root per sample: -36 dB gives
    // amplitude 0.0158 and power 0.00025.
    const double amplitude = std::pow(10.0f, decibels / 20.0f);
    return amplitude * amplitude;
}

constexpr int kDefaultHoldMs = 1050;
constexpr float kDefaultThresholdDB = -36.0f;

} // namespace

CNoxAudioFilter_AutoDucking::CNoxAudioFilter_AutoDucking(int windowMs, const RateAndChannels& stream)
    : CNoxAudioFilter_RmsMeasurement(windowMs, stream),
      mThreshold(PowerOfDecibels(kDefaultThresholdDB)),
      mHoldLength(static_cast<int32_t>(stream.channelCount * (static_cast<int64_t>(stream.sampleRate) * kDefaultHoldMs / 1000)))
{
}

double CNoxAudioFilter_AutoDucking::Process(double sample)
{
    // Must come first, so that the comparison below includes this sample.
    CNoxAudioFilter_RmsMeasurement::Process(sample);
    const bool above = GetMeanSquare() > mThreshold;
    switch (mState) {
    case DUCKING_OFF:
        mCounter = 0;
        if (above)
            mState = DUCKING_ON;
        break;
    case DUCKING_ON:
        mCounter = 0;
        if (!above)
            mState = WAIT_FOR_DUCKING_OFF;
        break;
    case WAIT_FOR_DUCKING_OFF:
        // A single loud sample cancels the wait; DUCKING_ON then clears the counter, so the next
        // wait starts in full.
        if (above)
            mState = DUCKING_ON;
        else if (mCounter < mHoldLength)
            ++mCounter;
        else
            mState = DUCKING_OFF;
        break;
    default:
        break;
    }
    return sample;
}

void CNoxAudioFilter_AutoDucking::SetHoldAndThreshold(int holdMs, float thresholdDB)
{
    mThreshold = PowerOfDecibels(thresholdDB);
    // Dividing before multiplying by the channels keeps whole frames: 1050 ms at 48000 Hz stereo
    // is 50400 * 2 = 100800. The 64-bit product avoids overflow on long holds.
    mHoldLength = static_cast<int32_t>(mChannelCount * (static_cast<int64_t>(holdMs) * mSampleRate / 1000));
    mCounter = 0;
}

const char* GetDuckingStateName(int32_t state, bool shortForm)
{
    static const char* const kLong[] = {"DUCKING_OFF", "DUCKING_FADE_OUT", "DUCKING_ON", "WAIT_FOR_DUCKING_OFF",
                                        "DUCKING_FADE_IN"};
    static const char* const kShort[] = {"OFF", "FADE OUT", "ON", "WAIT FOR OFF", "FADE IN"};
    if (state < 0 || state > 4)
        return "???";
    return shortForm ? kShort[state] : kLong[state];
}
