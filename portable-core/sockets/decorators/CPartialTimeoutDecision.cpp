/*
 * Cuts randomly picked requests short and reports them as timed out. Decide picks the smaller
 * frame count and counts the cut; ApplyTimeout sets the result and can hold the request until its
 * deadline.
 */
#include "portable-core/sockets/decorators/CPartialTimeoutDecision.h"

#include <algorithm>

#include "portable-core/base/NoxRandom.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketRequest.h"
#include "portable-core/sockets/core/WaitForDeadline.h"
#include "portable-core/time/NoxWallClock.h"

CPartialTimeoutDecision::CPartialTimeoutDecision(double probability, double meanFraction, bool waitForDeadline)
    : mProbability(probability), mMeanFraction(meanFraction), mWaitForDeadline(waitForDeadline)
{
}

double CPartialTimeoutDecision::Uniform()
{
    return static_cast<double>(NoxRandom32()) * 2.32831e-10;
}

bool CPartialTimeoutDecision::Decide(const CSocketRequest& request, Int64& chosen)
{
    const Int64 requested = request.mRequested;
    chosen = requested;
    if (requested <= 0 || request.mDeadline == kLXTimeStampUnlimited)
        return false;
    // Written as a negation so that a probability that is not a number cuts nothing.
    if (!(mProbability > Uniform()))
        return false;
    // The draw is shifted to centre on the mean: for 1000 frames and a mean of 0.5, a draw of 0.25
    // leaves 250.
    double fraction = std::clamp(Uniform() + mMeanFraction - 0.5, 0.0, 1.0);
    if (!(fraction >= 0.0))
        fraction = 0.0;  // a mean fraction that is not a number
    const Int64 shortened = static_cast<Int64>(static_cast<double>(requested) * fraction);
    // A fraction clamped to 1 leaves the request whole, so it is not counted.
    if (shortened >= requested)
        return false;
    chosen = shortened;
    mInjected.fetch_add(1);
    return true;
}

void CPartialTimeoutDecision::ApplyTimeout(const CSocketRequest& request) const
{
    if (request.mResult < 0)
        return;
    request.mResult = kSocketTimeout;
    request.mTransferred = 0;
    if (mWaitForDeadline && KTAVGetWallClockNs() < request.mDeadline)
        WaitForDeadline(request.mDeadline, request.mControlAgent, kWaitUnbounded);
}
