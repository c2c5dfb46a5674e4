#include "portable-core/sockets/adapters/RunGainRamps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "portable-core/sound/SoundLoopsRecords.h"
#include "portable-core/sound/SoundLoopsRunners.h"

namespace {

constexpr int kMostStates = 256;

struct CombinedGains {
    double mGain[8];
    double mMultiply[8];
    double mAdd[8];
};

// Frames until the ramps of the state reach their targets (n lowered to the
// nearest); channels without a ramp snap to their target. A ramp that would
// never arrive (a rate of exactly 1, a linear rate of 0, a NaN) snaps too.
void PlanGainRamp(CGainRampState& state, int channels, int& n, int rate, double floor)
{
    // Channels usually share one gain: the previous channel's answer is
    // reused when its inputs are the same.
    double lastT = 0.0, lastR = 0.0, lastG = 0.0, lastS = 0.0, lastF = 0.0;
    for (int k = 0; k < channels; ++k) {
        const double t = state.mTargetGain[k];
        const double r = state.mRampRate[k];
        const double g = state.mCurrentGain[k];
        double s;
        double f = 0.0;
        if (k > 0 && t == lastT && r == lastR && g == lastG) {
            s = lastS;
            f = lastF;
        } else if (state.mLinear) {
            s = 0.0;
            const double d = std::max(0.0, t) - std::max(0.0, g);
            if (std::fabs(d) > 1e-10) {
                const double step = (r < 0.0) == (d < 0.0) ? r : -r;
                s = step / rate;
                f = d / s;
            }
        } else {
            s = 1.0;
            const double q = std::max(floor, t) / std::max(floor, g);
            if (q > 1.0000000001 || q < 0.9999999999) {
                const double base = (q < 1.0) != (r < 1.0) ? 1.0 / r : r;
                s = std::pow(base, 1.0 / rate);
                f = std::log(q) / std::log(s);
            }
        }
        lastT = t;
        lastR = r;
        lastG = g;
        lastS = s;
        lastF = f;
        state.mRampStep[k] = state.mLinear ? 0.0 : 1.0;
        if (std::isfinite(f) && f >= 1.0) {
            n = f < n ? static_cast<int>(f) : n;
            state.mRampStep[k] = s;
        } else {
            state.mCurrentGain[k] = t;
        }
    }
}

// Moves the state on by n frames and folds it into the combined gains.
void AdvanceGainRamp(CGainRampState& state, CombinedGains& combined, int channels, int n, double floor)
{
    double lastS = 1.0, lastE = 0.0, lastGain = 0.0;
    for (int k = 0; k < channels; ++k) {
        const double g = state.mCurrentGain[k];
        const double s = state.mRampStep[k];
        double e;
        if (state.mLinear) {
            e = std::max(0.0, g);
            if (s != 0.0) {
                combined.mAdd[k] += s;
                state.mCurrentGain[k] = s * n + e;
                state.mRampStep[k] = 0.0;
            }
        } else {
            e = g > floor ? g : (s > 1.0 ? floor : 0.0);
            if (s != 1.0) {
                combined.mMultiply[k] *= s;
                if (k == 0 || s != lastS || e != lastE)
                    lastGain = e * std::pow(s, n);
                lastS = s;
                lastE = e;
                state.mCurrentGain[k] = lastGain;
                state.mRampStep[k] = 1.0;
            }
        }
        combined.mGain[k] *= e;
    }
}

// True for the additive kernels; the chosen steps are left in `steps`.
bool ChooseRampKind(CombinedGains& combined, int channels, int n, double* steps)
{
    bool additive = false;
    bool multiplicative = false;
    for (int k = 0; k < channels; ++k) {
        additive = additive || combined.mAdd[k] != 0.0;
        multiplicative = multiplicative || combined.mMultiply[k] != 1.0;
    }
    if (additive && !multiplicative) {
        std::copy(combined.mAdd, combined.mAdd + channels, steps);
        return true;
    }
    if (additive) {
        // Both kinds at once: the additive part folded into the factor. A
        // channel without an additive step keeps its factor (the folded
        // factor of a zero step would silence it).
        for (int k = 0; k < channels; ++k)
            if (combined.mAdd[k] != 0.0)
                combined.mMultiply[k] *= std::pow(combined.mAdd[k] * n, 1.0 / n);
    }
    std::copy(combined.mMultiply, combined.mMultiply + channels, steps);
    return false;
}

// One kernel run over n frames: slot i takes the gain and step of channel
// i % channels.
void RunPiece(void* d, const void* s, const void* input, const double* gains, const double* steps, bool additive,
              int channels, int n, int32_t sampleType, bool limiterSelector, double threshold)
{
    // Every field is set below: no zeroing first.
    SoundLoopsGainRampParams block;
    for (int k = 0; k < channels; ++k) {
        block.mGain[k] = gains[k];
        block.mStep[k] = steps[k];
    }
    for (int i = channels; i < 8; ++i) {
        block.mGain[i] = block.mGain[i - channels];
        block.mStep[i] = block.mStep[i - channels];
    }
    block.mThreshold = threshold;
    block.mKnee = 1.0 / (1.0 - threshold);
    block.mLimiterConstant = 1.0;
    block.mSource = s;
    block.mDestination = d;
    block.mFrameCount = n;
    block.mChannelCount = channels;
    block.mSampleType = sampleType;
    block.mProcessed = 0;
    block.mFlags = (limiterSelector ? kSoundLoopsFlagLimiterSelector : 0) | (additive ? kSoundLoopsFlagAdditive : 0);
    block.mReserved = 0;
    if (input != nullptr)
        SoundLoopsRunAutomaticGainFrom(&block, input);
    else
        SoundLoopsRunAutomaticGain(&block);
}

// The piece's plain copy from input, where no kernel runs.
void CopyPiece(void* d, const void* input, int64_t bytes)
{
    if (input != nullptr && d != nullptr && bytes > 0)
        std::memcpy(d, input, static_cast<size_t>(bytes));
}

// True when every channel's current gain equals its target (a NaN never does).
bool AtTargets(const CGainRampState& state, int channels)
{
    for (int k = 0; k < channels; ++k)
        if (!(state.mCurrentGain[k] == state.mTargetGain[k]))
            return false;
    return true;
}

}  // namespace

// RunGainRamps, with input (when not null, and then source null) copied
// into the destination in the same pass.
static bool RunRamps(void* destination, const void* source, const void* input, bool limiterSelector,
                     int frameCount, const CSoundTraits& traits, CGainRampState* const* states, double threshold,
                     double gainFloor, int stateCount)
{
    const int format = traits.GetSampleType();
    int32_t sampleType;
    int bytes;
    switch (format) {
    case 6:
        sampleType = kSoundLoopsSampleFloat;
        bytes = 4;
        break;
    case 2:
        sampleType = kSoundLoopsSampleInt16;
        bytes = 2;
        break;
    case 14:
        sampleType = kSoundLoopsSampleSwappedInt16;
        bytes = 2;
        break;
    default:
        return false;
    }
    if (sampleType != kSoundLoopsSampleFloat && !limiterSelector)
        return false;
    const int channels = traits.GetChannelCount();
    if (channels < 1 || channels > 8)
        return false;
    if (frameCount <= 0)
        return true;

    const int used = std::clamp(stateCount, 0, kMostStates);
    const int rate = traits.GetSampleRate();
    const int64_t frameSize = static_cast<int64_t>(bytes) * channels;
    unsigned char* d = static_cast<unsigned char*>(destination);
    const unsigned char* s = static_cast<const unsigned char*>(source);
    const unsigned char* in = static_cast<const unsigned char*>(input);
    int remaining = frameCount;

    // One state with every gain at its target, the usual steady gain: what
    // the passes below would work out, without them. Planning finds no ramp
    // (the current gain takes the target, the step its neutral value), the
    // run stays whole, and each channel's gain is the one advancing gives.
    if (states && used == 1 && states[0] && AtTargets(*states[0], channels)) {
        CGainRampState& state = *states[0];
        double gains[8];
        const double neutral[8] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
        bool unity = s == nullptr;
        for (int k = 0; k < channels; ++k) {
            const double g = state.mTargetGain[k];
            state.mCurrentGain[k] = g;
            state.mRampStep[k] = state.mLinear ? 0.0 : 1.0;
            gains[k] = state.mLinear ? std::max(0.0, g) : (g > gainFloor ? g : 0.0);
            unity = unity && gains[k] == 1.0;
        }
        if (!unity)
            RunPiece(d, s, input, gains, neutral, false, channels, frameCount, sampleType, limiterSelector, threshold);
        else
            CopyPiece(d, input, frameCount * frameSize);
        return true;
    }

    for (;;) {
        int n = remaining;
        CombinedGains combined;
        std::fill(combined.mGain, combined.mGain + 8, 1.0);
        std::fill(combined.mMultiply, combined.mMultiply + 8, 1.0);
        std::fill(combined.mAdd, combined.mAdd + 8, 0.0);
        if (states && used > 0) {
            for (int i = 0; i < used; ++i)
                if (states[i])
                    PlanGainRamp(*states[i], channels, n, rate, gainFloor);
            for (int i = 0; i < used; ++i)
                if (states[i])
                    AdvanceGainRamp(*states[i], combined, channels, n, gainFloor);
        }

        bool unity = s == nullptr;
        for (int k = 0; unity && k < channels; ++k)
            unity = combined.mGain[k] == 1.0 && combined.mMultiply[k] == 1.0 && combined.mAdd[k] == 0.0;
        if (!unity) {
            double steps[8];
            const bool additive = ChooseRampKind(combined, channels, n, steps);
            RunPiece(d, s, in, combined.mGain, steps, additive, channels, n, sampleType, limiterSelector, threshold);
        } else {
            CopyPiece(d, in, n * frameSize);
        }

        if (d)
            d += n * frameSize;
        if (in)
            in += n * frameSize;
        if (s)
            s += n * frameSize;
        const int before = remaining;
        remaining -= n;
        if (n == before)
            break;
    }
    return true;
}

bool RunGainRamps(void* destination, const void* source, bool limiterSelector, int frameCount,
                  const CSoundTraits& traits, CGainRampState* const* states, double threshold, double gainFloor,
                  int stateCount)
{
    return RunRamps(destination, source, nullptr, limiterSelector, frameCount, traits, states, threshold, gainFloor,
                    stateCount);
}

bool RunGainRampsFrom(void* destination, const void* input, bool limiterSelector, int frameCount,
                      const CSoundTraits& traits, CGainRampState* const* states, double threshold, double gainFloor,
                      int stateCount)
{
    if (RunRamps(destination, nullptr, input, limiterSelector, frameCount, traits, states, threshold, gainFloor,
                 stateCount))
        return true;
    // Refused before anything was touched: the plain copy.
    CopyPiece(destination, input, static_cast<int64_t>(frameCount) * traits.GetSampleType().GetBytesPerSample() *
                                                 traits.GetChannelCount());
    return false;
}
