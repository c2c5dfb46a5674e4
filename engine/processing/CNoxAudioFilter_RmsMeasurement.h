#pragma once

#include "portable-core/sound/CSampleFunnel.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <cstdint>
#include <deque>

// The stream a measurement runs on.
struct RateAndChannels {
    int32_t sampleRate;
    int8_t channelCount;
};

// Sliding-window mean square over the last window x rate / 1000 samples as
// they arrive (all channels interleaved). Samples pass unchanged.
class CNoxAudioFilter_RmsMeasurement : public CSampleFunnel::Filter {
public:
    CNoxAudioFilter_RmsMeasurement(int windowMs, const RateAndChannels& stream);

    double Process(double sample) override;

    // Sum of the stored squares over their number; 0 when none is stored.
    double GetMeanSquare();
    int32_t GetWindowLength() const { return mWindowLength; }

protected:
    int32_t mSampleRate;
    int8_t mChannelCount;
    int32_t mWindow;
    int32_t mWindowLength;
    // Guards the history and the sum.
    CNoxThreadMutex mMutex{true};

private:
    double mSumOfSquares = 0.0;
    std::deque<double> mHistory;
};
