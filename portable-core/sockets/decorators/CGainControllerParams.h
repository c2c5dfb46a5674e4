#pragma once

#include <cstdint>

// How one gain controller of the automatic gain control behaves.
struct CGainControllerParams {
    enum : uint32_t {
        kActiveBelow = 0x1,       // active while the level is low, not high
        kHoldWhileFilling = 0x2,  // no decisions until the average is full
        kGate = 0x4,              // levels below mGateLevel are ignored
        kUseRms = 0x8,            // RMS level instead of peak
    };

    double mTargetLevel = 0.0;    // level the automatic gain aims at
    double mHighThreshold = 0.0;
    double mLowThreshold = 0.0;
    double mActiveGain = 1.0;     // exactly 1.0: automatic, mTargetLevel / level
    double mActiveRate = 1.0;     // ramp rate towards the active gain
    double mInactiveRate = 1.0;   // ramp rate back to 1.0
    double mAverageSeconds = -1.0;  // negative: no averaging
    double mGateLevel = 0.0;
    uint32_t mControlFlags = 0;
};
