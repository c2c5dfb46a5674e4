/*
 * Levels the sound read through it: each read is cut into pieces at period boundaries, and each
 * piece is measured, shown to the controllers and then scaled in its own buffer. The controllers
 * read the levels from this socket and keep their results in states that the gain ramps use
 * through mStates. The records and the stream position last between reads, so a period may span
 * several of them.
 */
#include "portable-core/sockets/decorators/CAutomaticGainControlSocket.h"

#include <algorithm>
#include <cmath>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/adapters/AdvanceFrames.h"
#include "portable-core/sockets/adapters/RunGainRamps.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"

namespace {

constexpr int kMostControllers = 256;
constexpr double kGainFloor = 1e-6;

}  // namespace

CAutomaticGainControlSocket::CAutomaticGainControlSocket(const CCountedPtr<CSoundPullSocket>& upstream,
                                                         int controllerCount, const CGainControllerParams* params,
                                                         int period, int framesPerGroup, double limiterThresholdDb)
    : TAmplitudeMeasuringSocket<CSoundForwardPullSocket>(upstream, framesPerGroup),
      mLimiterThreshold(DecibelsToPowerRatio(limiterThresholdDb)),
      mControllerCount(controllerCount),
      mPeriod(period)
{
    const int channels = GetMeterTraits().GetChannelCount();
    // A threshold of 0 dB or more gives the limiter an infinite or negative
    // slope (it would amplify or write NaN); a period of 0 would never end a
    // piece; the gain kernels refuse other than 1 to 8 channels and take at
    // most 256 states, so the gains would silently not be applied.
    if (period < 1 || !(limiterThresholdDb < 0.0) || channels < 1 || channels > 8 || controllerCount < 0 ||
        controllerCount > kMostControllers || (controllerCount > 0 && !params))
        NoxThrowResult(kSocketParameterError);
    mControllers.reserve(static_cast<size_t>(controllerCount));
    mStates.reserve(static_cast<size_t>(controllerCount));
    for (int i = 0; i < controllerCount; ++i) {
        mControllers.push_back(std::make_unique<CGainController>(params[i]));
        // Points into the controller on the heap, so the address stays good for as long as
        // mControllers owns it.
        mStates.push_back(&mControllers.back()->mState);
    }
}

CAutomaticGainControlSocket::~CAutomaticGainControlSocket() = default;

double CAutomaticGainControlSocket::DecibelsToPowerRatio(double db)
{
    // Ten decibels are a factor of ten in power: -20 dB gives 0.01.
    return std::pow(10.0, db * 0.1);
}

double CAutomaticGainControlSocket::PowerRatioToDecibels(double ratio, double floor)
{
    // Zero, negative and NaN ratios all fail this test and give the floor, so log10 only sees
    // positive values.
    if (ratio > 0.0) {
        const double db = 10.0 * std::log10(ratio);
        if (db > floor)
            return db;
    }
    return floor;
}

Int64 CAutomaticGainControlSocket::DoRead(const CSocketReadRequest& request)
{
    // A sequential read goes on from where the last one left mPosition, which keeps the period
    // boundaries in place.
    if (request.mPosition != kSequential)
        mPosition = request.mPosition;
    const CFramePointer buffer = request.mBuffer;
    const Int64 c = CSoundForwardPullSocket::DoRead(request);
    // Covers failures and the negative kSequential, an unknown count, as well as an empty read;
    // none of them gives a number of frames to process.
    if (c <= 0)
        return c;

    const CSoundTraits& traits = GetMeterTraits();
    Int64 done = 0;
    CFramePointer d = buffer;
    while (done < c) {
        // The next multiple of the period after mPosition. With a period of 480 and position 1000
        // it is 480 * (2 + 1) = 1440, so this piece has at most 440 frames.
        const Int64 end = mPeriod * (mPosition / mPeriod + 1);
        const Int64 piece = std::min(c - done, end - mPosition);
        // Measure counts its argument down to 0, so it gets a copy; piece is still needed below.
        Int64 count = piece;
        Measure(d, count);
        // The controllers run between measuring and scaling, so the gain for a piece rests on its
        // own level before that gain.
        for (const auto& controller : mControllers)
            controller->UpdateGainController(*this);
        RunGainRamps(FrameData(d), nullptr, true, static_cast<int>(piece), traits, mStates.data(), mLimiterThreshold,
                     kGainFloor, mControllerCount);
        mPosition += piece;
        // Only a finished period clears the records; a read that stops inside one leaves them for
        // the next read to add to.
        if (mPosition >= end)
            Clear();
        d = AdvanceFrames(d, piece);
        done += piece;
    }
    return c;
}
