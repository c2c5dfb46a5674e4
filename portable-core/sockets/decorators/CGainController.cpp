/*
 * Turns the meter's records into ramp targets, one decision per UpdateGainController call. The
 * loudest channel's level passes the gate, enters the running average if there is one, and is
 * compared with two thresholds to switch mActive, which then picks target and rate. Average,
 * active flag and last target persist, so a decision depends on earlier calls.
 */
#include "portable-core/sockets/decorators/CGainController.h"

#include <algorithm>
#include <cmath>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"

namespace {

// Slots per second of the level average.
constexpr double kSlotsPerSecond = 32.0;

// An average of 0.5 s gives 16 slots; the upper bound keeps the conversion within int32_t.
int32_t RingSlots(const CGainControllerParams& params)
{
    const double seconds = params.mAverageSeconds;
    // A ring of no slots would divide by nothing; 0 s means the latest level.
    if (seconds > 0.0 && seconds < 1.0 / kSlotsPerSecond)
        NoxThrowResult(kSocketParameterError);
    if (!(seconds > 0.0))
        return 0;
    return static_cast<int32_t>(std::min(seconds * kSlotsPerSecond, 1.0e8));
}

}  // namespace

CGainController::CGainController(const CGainControllerParams& params)
    : mParams(params), mAverage(RingSlots(params))
{
}

void CGainController::UpdateGainController(const CAmplitudeMeterSet& meter)
{
    const int32_t n = meter.GetRecord(0).mSamples;
    if (n < 1)
        return;
    const uint32_t flags = mParams.mControlFlags;
    double level = 0.0;
    for (int c = 0; c < meter.GetChannelCount(); ++c)
        level = std::max(level, (flags & CGainControllerParams::kUseRms) ? meter.GetRms(c)
                                                                          : static_cast<double>(meter.GetRecord(c).mPeak));
    const bool open = !(flags & CGainControllerParams::kGate) || mParams.mGateLevel <= level;

    bool decide;
    if (mParams.mAverageSeconds >= 0.0) {
        if (open) {
            // The weight is in slots: 480 samples at 48000 Hz last 0.01 s and weigh 0.32.
            mAverage.Push(static_cast<double>(n) / meter.GetSampleRate() * kSlotsPerSecond, level);
            mLastLevel = level;
        }
        // Read even when the gate is closed: a quiet block adds nothing, and the level is then
        // judged by what was pushed before.
        level = mAverage.GetValue();
        const double covered = mAverage.GetCoveredSlots() / kSlotsPerSecond;
        mSmoothedLevel = level;
        if (mParams.mAverageSeconds <= covered)
            decide = true;
        else if (flags & CGainControllerParams::kHoldWhileFilling)
            decide = false;
        else
            decide = open || covered > 0.0;
    } else {
        mSmoothedLevel = level;
        decide = open;
    }

    if (decide) {
        const double high = mParams.mHighThreshold;
        const double low = mParams.mLowThreshold;
        // Hysteresis: with high 0.5 and low 0.3, a level of 0.4 changes nothing. An inactive
        // controller starts only above 0.5, an active one stops at 0.3 or below.
        if (!(flags & CGainControllerParams::kActiveBelow))
            mActive = mActive ? level > low : level > high;
        else
            mActive = mActive ? level < high : level < low;
    }

    double target;
    double rate;
    if (mActive) {
        target = mParams.mActiveGain;
        if (mParams.mActiveGain == 1.0)
            // Automatic gain; at a level of 0 the last target stays.
            target = level > 0.0 ? mParams.mTargetLevel / level : mState.mTargetGain[0];
        rate = mParams.mActiveRate;
    } else {
        target = 1.0;
        rate = mParams.mInactiveRate;
    }
    std::fill(mState.mTargetGain, mState.mTargetGain + 8, target);
    std::fill(mState.mRampRate, mState.mRampRate + 8, rate);
}
