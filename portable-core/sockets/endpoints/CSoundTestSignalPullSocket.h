#pragma once

#include "portable-core/sockets/core/CSoundPullSocket.h"

// A mono float test tone: a sine, square or triangle wave whose frequency
// sweeps between two bounds, optionally cycling through the three shapes.
// Reads continue the tone wherever they are positioned.
class CSoundTestSignalPullSocket : public CSoundPullSocket {
public:
    enum : int { kSine = 1, kSquare = 2, kTriangle = 3, kCycle = 4 };

    // Frequencies in Hz; the sweep rate scales the range swept per second;
    // in the cycling mode the shape changes every cycleParameter seconds.
    // Throws kSocketParameterError for frequencies or a cycle parameter of 0
    // or below, and for a rate below 1 Hz or past what an int holds.
    CSoundTestSignalPullSocket(int waveformMode, const Int64& length, double sampleRate, double lowHz,
                               double amplitude, double highHz, double startPhase, double sweepRate,
                               double cycleParameter);
    ~CSoundTestSignalPullSocket() override;

    double GetFrequency() const { return mFrequency; }
    double GetPhase() const { return mPhase; }
    int GetWaveform() const { return mWaveform; }

protected:
    // A request without a buffer writes nothing but still moves the tone on.
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

private:
    double mLowFrequency;
    double mHighFrequency;
    double mFrequency;
    double mAmplitude;
    double mPhase;
    double mSweepStep;
    double mCycleParameter;
    double mSwitchTimer = 0.0;
    // How far the switch timer moves per sample.
    double mSwitchStep;
    Int64 mLength;
    int32_t mWaveformMode;
    int32_t mWaveform;
};
