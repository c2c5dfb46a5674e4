#include "portable-core/sockets/endpoints/CSoundTestSignalPullSocket.h"

#include <algorithm>
#include <cmath>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sound/CSampleType.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kInversePi = 0.3183098861837907;

// The rate as the traits carry it; 0 for a rate no int holds, which the
// constructor then refuses: converting such a double to int is undefined,
// and a rate of 0 divides by zero in every rate conversion downstream.
int WholeRate(double sampleRate)
{
    return sampleRate >= 1 && sampleRate <= 2147483647.0 ? static_cast<int>(sampleRate) : 0;
}

}  // namespace

CSoundTestSignalPullSocket::CSoundTestSignalPullSocket(int waveformMode, const Int64& length, double sampleRate,
                                                       double lowHz, double amplitude, double highHz,
                                                       double startPhase, double sweepRate, double cycleParameter)
    : CSoundPullSocket(CSoundTraits(kSampleTypeFloat, 1, WholeRate(sampleRate))),
      mLowFrequency(lowHz / sampleRate),
      mHighFrequency(std::max(lowHz, highHz) / sampleRate),
      mFrequency((mLowFrequency + mHighFrequency) * 0.5),
      mAmplitude(amplitude),
      mPhase(std::fmod(startPhase, kTwoPi)),
      mSweepStep((mHighFrequency - mLowFrequency) * sweepRate / sampleRate),
      mCycleParameter(cycleParameter),
      mSwitchStep(1.0 / (cycleParameter * sampleRate)),
      mLength(length),
      mWaveformMode(waveformMode),
      mWaveform(waveformMode < kCycle ? waveformMode : kSine)
{
    if (!(mLowFrequency > 0) || !(mHighFrequency > 0) || !(mCycleParameter > 0) || WholeRate(sampleRate) == 0)
        NoxThrowIfFailed(kSocketParameterError);
    // fmod keeps the sign of a negative start phase; below 0 the triangle
    // would overshoot the amplitude, so the phase is brought into [0, 2pi).
    if (mPhase < 0)
        mPhase += kTwoPi;
}

CSoundTestSignalPullSocket::~CSoundTestSignalPullSocket() = default;

Int64 CSoundTestSignalPullSocket::DoRead(const CSocketReadRequest& request)
{
    auto* out = static_cast<float*>(request.mBuffer.mData);
    const Int64 count = std::max<Int64>(0, request.mRequested);
    for (Int64 i = 0; i < count; ++i) {
        double value = 0.0;
        switch (mWaveform) {
        case kSine: value = std::sin(mPhase); break;
        case kSquare: value = mPhase < kPi ? 1.0 : -1.0; break;
        case kTriangle: value = mPhase < kPi ? 2.0 * mPhase * kInversePi - 1.0 : 3.0 - 2.0 * mPhase * kInversePi; break;
        default: break;
        }
        if (out)
            out[i] = static_cast<float>(value * mAmplitude);

        mPhase += mFrequency * kTwoPi;
        while (mPhase >= kTwoPi)
            mPhase -= kTwoPi;

        mFrequency += mSweepStep;
        if (mSweepStep >= 0 ? mFrequency >= mHighFrequency : mFrequency <= mLowFrequency) {
            mFrequency = mSweepStep >= 0 ? mHighFrequency : mLowFrequency;
            mSweepStep = -mSweepStep;
        }

        mSwitchTimer += mSwitchStep;
        if (mSwitchTimer >= 1.0) {
            mSwitchTimer = 0.0;
            if (mWaveformMode == kCycle)
                mWaveform = mWaveform % 3 + 1;
        }
    }
    request.SetResult(0, count, false);
    return request.Finish();
}

Int64 CSoundTestSignalPullSocket::DoGetFrameCount() const
{
    return mLength;
}
