#pragma once

#include <atomic>
#include <cstdint>

#include "portable-core/sockets/CDataTraits.h"

class CSocketRequest;

// The shared state of the partial time-out generators: how likely a request
// with a deadline is cut short, around which fraction of its frames, and how
// many were.
class CPartialTimeoutDecision {
public:
    CPartialTimeoutDecision(double probability, double meanFraction, bool waitForDeadline);

    // The frames the request may move; true when it is cut short (counted).
    bool Decide(const CSocketRequest& request, Int64& chosen);
    // Time-out of a cut-short request: keeps an earlier failure, waits for
    // the deadline when asked to.
    void ApplyTimeout(const CSocketRequest& request) const;

    int32_t GetInjectedCount() const { return mInjected.load(); }
    double GetProbability() const { return mProbability; }
    double GetMeanFraction() const { return mMeanFraction; }
    bool GetWaitForDeadline() const { return mWaitForDeadline; }

    // A uniform draw: 32 random bits times this decimal factor (slightly
    // above 2^-32, so the largest draw is a hair above 1).
    static double Uniform();

private:
    double mProbability;
    double mMeanFraction;
    std::atomic<int32_t> mInjected{0};
    bool mWaitForDeadline;
};
